// The points of the run shown, kept as the worker handed them over: pieces of x and y in turn
// and a byte a point for whether it is inside, each transferred, never copied again.
export class PointStore {
    constructor() {
        this.clear();
    }

    clear() {
        this.pieces = [];
        this.count = 0;
    }

    append(coordinates, inside) {
        this.pieces.push({ first: this.count, coordinates, inside });
        this.count += inside.length;
    }

    // The piece that holds point i (the latest ones are asked for most).
    pieceOf(i) {
        for (let k = this.pieces.length - 1; k >= 0; --k)
            if (this.pieces[k].first <= i)
                return this.pieces[k];
        return undefined;
    }

    point(i) {
        const piece = this.pieceOf(i);
        const j = i - piece.first;
        return { x: piece.coordinates[2 * j], y: piece.coordinates[2 * j + 1], inside: piece.inside[j] === 1 };
    }

    // Calls visit(coordinates, inside, from, to) for the parts of pieces that hold points
    // `from` to `to` - 1, with from and to as indexes into the piece.
    forEach(from, to, visit) {
        for (const piece of this.pieces) {
            const end = piece.first + piece.inside.length;
            if (end <= from || piece.first >= to)
                continue;
            visit(piece.coordinates, piece.inside, Math.max(from, piece.first) - piece.first, Math.min(to, end) - piece.first);
        }
    }

    // How many of points `from` to `to` - 1 are inside.
    insideCount(from, to) {
        let inside = 0;
        this.forEach(from, to, (coordinates, flags, a, b) => {
            for (let i = a; i < b; ++i)
                inside += flags[i];
        });
        return inside;
    }
}
