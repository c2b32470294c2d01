// The points of the run shown: x and y in turn and a byte a point for whether it is inside, in
// arrays kept from run to run while they are large enough, so that a run of a count seen before
// takes no fresh memory. The worker's pieces are copied in and handed back to it for its next.
export class PointStore {
    constructor() {
        this.coordinates = new Float32Array(0);
        this.inside = new Uint8Array(0);
        this.count = 0;
    }

    // Room for n points, taken now so that a count the browser cannot hold is refused before
    // its run; false when the memory cannot be had (the store is then empty).
    reserve(n) {
        this.count = 0;
        if (this.inside.length >= n)
            return true;
        this.coordinates = new Float32Array(0);
        this.inside = new Uint8Array(0);
        try {
            this.coordinates = new Float32Array(2 * n);
            this.inside = new Uint8Array(n);
            return true;
        } catch {
            this.coordinates = new Float32Array(0);
            this.inside = new Uint8Array(0);
            return false;
        }
    }

    append(coordinates, inside) {
        this.coordinates.set(coordinates, 2 * this.count);
        this.inside.set(inside, this.count);
        this.count += inside.length;
    }

    point(i) {
        return { x: this.coordinates[2 * i], y: this.coordinates[2 * i + 1], inside: this.inside[i] === 1 };
    }

    // Calls visit(coordinates, inside, from, to) over points `from` to `to` - 1.
    forEach(from, to, visit) {
        visit(this.coordinates, this.inside, from, to);
    }

    // How many of points `from` to `to` - 1 are inside.
    insideCount(from, to) {
        let inside = 0;
        const flags = this.inside;
        for (let i = from; i < to; ++i)
            inside += flags[i];
        return inside;
    }
}
