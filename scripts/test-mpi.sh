#!/usr/bin/env bash
# circle-area-mpi under Open MPI on this machine: for a table of calls, mpirun with 1 to 4
# processes writes the bytes circle-area-cli writes (standard output, the convergence file and
# the exit status); what one process alone can make is refused under more; a process killed
# mid-run and a Ctrl-C to mpirun end the whole job, nothing written.
# Usage: scripts/test-mpi.sh [BUILD_DIR]   (build/ci by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
cli=$PWD/$build/cli/circle-area-cli
mpi=$PWD/$build/mpi/circle-area-mpi
[ -x "$mpi" ] || { echo "test-mpi.sh: no $mpi (was MPI found?)" >&2; exit 1; }

mpirun=(mpirun --oversubscribe)
if [ "$(id -u)" -eq 0 ]; then
    mpirun+=(--allow-run-as-root)
fi
# In a container that forbids reading another process's memory (ptrace), Open MPI's shared-memory
# transport fails on its single-copy path; copying through the shared segment works anywhere.
export OMPI_MCA_btl_vader_single_copy_mechanism=none
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# Each call with a convergence file names it curves.csv; "-" puts the curves on standard output.
calls=(
    "--seed 5 --repeat 7 1000 abc 50000"
    "--seed 6 --repeat 3 --language en 1000"
    "--seed 18446744073709551615 --repeat 9 --format csv 1 100 0 2000"
    "--seed 3 --repeat 10 --format json --summary 1000 20000"
    "--seed 3 --repeat 12 --summary 500 -7 5000"
    "--seed 7 --repeat 5 --convergence curves.csv 3000 1"
    "--seed 7 --repeat 6 --format csv --summary --convergence - 3000"
    "--seed 2 --threads 3 --repeat 4 --format json --convergence=curves.csv 20000"
    "--seed 9 --repeat 3 --threads 1 2147483648 10"
    "--seed 4 --repeat 2 --format=xml 10"
)
for call in "${calls[@]}"; do
    read -ra args <<<"$call"
    rm -f curves.csv
    status=0
    "$cli" "${args[@]}" >cli.out 2>/dev/null || status=$?
    [ ! -e curves.csv ] || mv curves.csv cli-curves.csv
    for ranks in 1 2 3 4; do
        mpiStatus=0
        timeout 120 "${mpirun[@]}" -n "$ranks" "$mpi" "${args[@]}" >mpi.out 2>mpi.err ||
            mpiStatus=$?
        [ "$mpiStatus" -eq "$status" ] ||
            fail "-n $ranks $call: exit status $mpiStatus, circle-area-cli's $status"
        cmp -s cli.out mpi.out || fail "-n $ranks $call: standard output differs from circle-area-cli's"
        if [ -e cli-curves.csv ]; then
            cmp -s cli-curves.csv curves.csv ||
                fail "-n $ranks $call: the convergence file differs from circle-area-cli's"
            rm -f curves.csv
        fi
    done
    rm -f cli-curves.csv
done

# One sequence, or every point, is one process's work: refused under more, nothing made.
refusals=(
    "1000|one sequence"
    "--carry-on --repeat 3 1000|one sequence"
    "--seed 1 --points points.csv 1000|--points"
)
for refusal in "${refusals[@]}"; do
    read -ra args <<<"${refusal%|*}"
    status=0
    timeout 60 "${mpirun[@]}" -n 2 "$mpi" "${args[@]}" >mpi.out 2>mpi.err || status=$?
    [ "$status" -eq 2 ] || fail "-n 2 ${refusal%|*}: exit status $status, not 2"
    grep -q -- "${refusal#*|}" mpi.err || fail "-n 2 ${refusal%|*}: no message with '${refusal#*|}'"
    [ ! -s mpi.out ] && [ ! -e points.csv ] || fail "-n 2 ${refusal%|*}: wrote something"
done
# Curves past what one gather takes (2,267,000,000 values) are refused before any run, on every
# process, without a hang.
status=0
timeout 60 "${mpirun[@]}" -n 2 "$mpi" --seed 1 --repeat 1000000 --convergence curves.csv \
    2147483647 >mpi.out 2>mpi.err || status=$?
[ "$status" -eq 5 ] || fail "-n 2, curves of a million runs of 2147483647: exit status $status, not 5"
grep -q "too many to gather" mpi.err || fail "-n 2, curves of a million runs: no message"
[ ! -s mpi.out ] && [ ! -s curves.csv ] || fail "-n 2, curves of a million runs: wrote something"
rm -f curves.csv

# With one process it is circle-area-cli, the points file and the design's sequence included.
"$cli" --points cli-points.csv --carry-on 100 200 >cli.out
"${mpirun[@]}" -n 1 "$mpi" --points points.csv --carry-on 100 200 >mpi.out
cmp -s cli.out mpi.out && cmp -s cli-points.csv points.csv ||
    fail "-n 1 --points --carry-on: not what circle-area-cli writes"

# The ranks of a job started in the background, once they are counting: "rank pid" lines.
started=
startJob() {
    "${mpirun[@]}" -n 3 "$mpi" --seed 1 --threads 1 --repeat 1000 --format csv \
        --convergence curves.csv 200000000 >job.out 2>job.err &
    job=$!
    for _ in $(seq 300); do
        started=$(pgrep -P "$job" -x circle-area-mpi || true)
        [ "$(wc -w <<<"$started")" -lt 3 ] || break
        sleep 0.1
    done
    sleep 1
}
# Every rank of the job gone within ten seconds.
allGone() {
    for _ in $(seq 100); do
        local alive=0 pid
        for pid in $started; do
            if [ -e "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; then
                alive=1
            fi
        done
        [ $alive -eq 1 ] || return 0
        sleep 0.1
    done
    return 1
}
rankOf() {
    tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^OMPI_COMM_WORLD_RANK=//p'
}

# A process killed mid-run: the job ends with a message naming it, and a failing status; the
# results and the convergence file hold nothing.
startJob
for pid in $started; do
    [ "$(rankOf "$pid")" != 1 ] || kill -KILL "$pid"
done
status=0
wait "$job" || status=$?
[ "$status" -ne 0 ] || fail "a killed process: the job's exit status is 0"
grep -q "rank 1" job.err || fail "a killed process: no message names it ($(head -c 300 job.err))"
[ ! -s job.out ] && [ ! -s curves.csv ] || fail "a killed process: something was written"
allGone || fail "a killed process: the other processes are still running"

# Ctrl-C to mpirun: every process stops, nothing written.
rm -f curves.csv
startJob
kill -INT "$job"
status=0
wait "$job" || status=$?
[ "$status" -ne 0 ] || fail "Ctrl-C: the job's exit status is 0"
[ ! -s job.out ] && [ ! -s curves.csv ] || fail "Ctrl-C: something was written"
allGone || fail "Ctrl-C: processes are still running"

if [ $failures -gt 0 ]; then
    echo "test-mpi.sh: $failures failures" >&2
    exit 1
fi
echo "test-mpi.sh: ${#calls[@]} calls the same as circle-area-cli's under 1 to 4 processes;" \
    "refusals, a killed process and Ctrl-C end the job with nothing written"
