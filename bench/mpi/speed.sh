#!/usr/bin/env bash
# The speed of an MPI job against one process on this machine: for each split of THREADS
# threads into K processes of T threads, the wall time of
#     mpirun -n K circle-area-mpi --threads T ...
# beside that of one circle-area-cli --threads THREADS with the same runs, measured in turns, the
# best of five each, and the ratio of the one process's time over the job's (1: as fast; the
# job's share of its time goes to starting the processes and gathering the counts); and the same
# ratio of their processor time (user and system, of every process of the job), the best of
# five, which a machine busy with other work disturbs less. Both print the same bytes, which is
# checked too. Then the speed of one thread (points a second) and the time a job takes for a
# million runs of one point (the start and the gathering of 4 MB of counts), the figures of the
# README's model of a cluster.
# Usage: bench/mpi/speed.sh [BUILD_DIR [THREADS [POINTS [RUNS]]]]
#        (build/ci, 8 threads, runs of 500000000 points, 64 runs)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build/ci}
threads=${2:-8}
points=${3:-500000000}
runs=${4:-64}
cli=$build/cli/circle-area-cli
mpi=$build/mpi/circle-area-mpi
for program in "$cli" "$mpi"; do
    [ -x "$program" ] || { echo "speed.sh: $program is not built" >&2; exit 1; }
done
mpirun=(mpirun --oversubscribe --bind-to none)
if [ "$(id -u)" -eq 0 ]; then
    mpirun+=(--allow-run-as-root)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "wall processor" seconds of a command (the processor time of its children too); its output
# into $work/$1.
seconds() {
    local into=$1
    shift
    local times=$work/times
    /usr/bin/time -o "$times" -f '%e %U %S' "$@" >"$work/$into"
    awk '{ printf "%.3f %.3f", $1, $2 + $3 }' "$times"
}
least() { printf '%s\n' "$@" | sort -g | head -n 1; }

call=(--seed 1 --repeat "$runs" --format csv "$points")
echo "$runs runs of $points points, $threads threads in all; best of 5, in turns"
printf '%-16s %9s %9s %8s %11s %11s %8s\n' "K processes x T" "job s" "one s" "one/job" \
    "job cpu s" "one cpu s" "one/job"
for ranks in 1 2 4 8; do
    [ $((threads % ranks)) -eq 0 ] || continue
    perRank=$((threads / ranks))
    jobWall=() jobCpu=() oneWall=() oneCpu=()
    for _ in 1 2 3 4 5; do
        read -r wall cpu <<<"$(seconds one.out "$cli" --threads "$threads" "${call[@]}")"
        oneWall+=("$wall") oneCpu+=("$cpu")
        read -r wall cpu <<<"$(seconds job.out "${mpirun[@]}" -n "$ranks" "$mpi" \
            --threads "$perRank" "${call[@]}")"
        jobWall+=("$wall") jobCpu+=("$cpu")
        cmp -s "$work/one.out" "$work/job.out" || { echo "speed.sh: -n $ranks printed other bytes" >&2; exit 1; }
    done
    jw=$(least "${jobWall[@]}") ow=$(least "${oneWall[@]}")
    jc=$(least "${jobCpu[@]}") oc=$(least "${oneCpu[@]}")
    printf '%-16s %9s %9s %8.3f %11s %11s %8.3f\n' "$ranks x $perRank" "$jw" "$ow" \
        "$(awk -v j="$jw" -v o="$ow" 'BEGIN { print o / j }')" "$jc" "$oc" \
        "$(awk -v j="$jc" -v o="$oc" 'BEGIN { print o / j }')"
done

single=()
for _ in 1 2 3; do
    read -r wall _ <<<"$(seconds single.out "$cli" --threads 1 --seed 1 --repeat 4 --format csv "$points")"
    single+=("$wall")
done
bestSingle=$(least "${single[@]}")
echo "one thread: 4 runs of $points points in $bestSingle s:" \
    "$(awk -v s="$bestSingle" -v n="$points" 'BEGIN { printf "%.3g", 4 * n / s }') points a second"
for ranks in 1 4; do
    gathered=()
    for _ in 1 2 3; do
        read -r wall _ <<<"$(seconds gathered.out "${mpirun[@]}" -n "$ranks" "$mpi" --threads 1 \
            --seed 1 --repeat 1000000 --summary 1)"
        gathered+=("$wall")
    done
    echo "a million runs of 1 point, -n $ranks: $(least "${gathered[@]}") s"
done
