#!/usr/bin/env bash
# Runs the whole test suite, as CI does (.ci/run calls this and nothing else):
#   normal  Release build in build/, the README's own: the app and its libraries compiled
#           file by file as scripts/run.sh compiles them (one source's includes cannot hide
#           another's missing ones; the headers each library precompiles can), the tests in
#           unity batches; every test, its two packages (check_packages), then the
#           benchmarks' smoke runs
#   asan    AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/, every test
#   tsan    ThreadSanitizer build in build-tsan/: the tests of the code that runs on several
#           threads (tests/CMakeLists.txt lists them)
#   fuzz    clang libFuzzer build in build-fuzz/, each fuzz target for a bounded time
#   readme  the README's command to run the app (scripts/run.sh --smoke): its build of the
#           app in build/ (nothing left to compile after the normal stage), then a smoke run
# It installs the packages first (setup.sh) and gives each stage fresh services for its
# tests (test-services.sh). Exits non-zero when any stage fails.
#
# With CI=true (.ci/run sets it) nothing may pass by accident: every test service must
# start or the run stops at once, and a skipped test fails its stage. Skipped tests are
# counted apart from passed ones either way.
#
# Knobs (environment): VELMO_TEST_STAGES="normal asan tsan fuzz readme" (which stages),
# VELMO_JOBS=2 (build and test parallelism), VELMO_FUZZ_SECONDS=40 (per fuzz target),
# VELMO_SCHEDULE_RANDOM=1 (each stage's tests in a random order, ctest --schedule-random).
set -uo pipefail

cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${VELMO_JOBS:-2}
STAGES=${VELMO_TEST_STAGES:-normal asan tsan fuzz readme}
FUZZ_SECONDS=${VELMO_FUZZ_SECONDS:-40}
# Compile time is most of a CI run. Unity builds (eight sources per compiler run) parse the
# Qt, QCoro and GoogleTest headers once per batch instead of once per file, which halves it.
UNITY_FLAGS=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8)
# The sanitizer builds run at -O1 with line tables for their reports. (AddressSanitizer at
# -O0 compiles a third faster, but there the audio client library of the time twice aborted
# in its teardown as a test process exited.)
SANITIZER_FLAGS=(-DCMAKE_BUILD_TYPE=Debug -DVELMO_BUILD_BENCHMARKS=OFF "${UNITY_FLAGS[@]}")

./scripts/setup.sh || { echo "test: package setup failed" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen

TOTAL_PASSED=0
TOTAL_FAILED=0
TOTAL_SKIPPED=0
SKIPPED_TESTS=()
FAILED_TESTS=()
SUMMARY=()
FAILED_STAGES=0
CTEST_WRAPPER=()
CTEST_ORDER=()
case "${VELMO_SCHEDULE_RANDOM:-}" in
"" | 0 | false) ;;
*) CTEST_ORDER=(--schedule-random) ;;
esac

log() { printf '\n=== %s\n' "$*"; }

configure() { # build-dir, cmake options...
    local dir=$1
    shift
    mkdir -p "$ROOT/$dir"
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -Wno-dev "$@" >"$ROOT/$dir/configure.log" 2>&1 \
        || { cat "$ROOT/$dir/configure.log"; return 1; }
}

build() { # build-dir, targets...
    local dir=$1
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$ROOT/$dir" --parallel "$JOBS" "${targets[@]}"
}

# Runs ctest with the given arguments and adds its counts to the totals. CTest counts a
# skipped test as passed; here it is counted (and listed) apart, and with CI=true it fails
# the run.
run_ctest() { # build-dir, ctest options...
    local dir=$1
    shift
    local output status counts skipped=() name
    output=$(mktemp)
    "${CTEST_WRAPPER[@]}" ctest --test-dir "$ROOT/$dir" --output-on-failure "${CTEST_ORDER[@]}" "$@" 2>&1 | tee "$output"
    status=${PIPESTATUS[0]}
    counts=$(sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$output" | tail -1)
    # "The following tests did not run:" then one "<tab><n> - <name> (Skipped)" line each.
    while IFS= read -r name; do
        skipped+=("$dir: $name")
    done < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \((Skipped|Disabled)\)$/\1/p' "$output")
    # "The following tests FAILED:" then one "<tab><n> - <name> (Failed|Timeout|...)" line
    # each; the summary repeats them, since a CI log may only keep its tail.
    while IFS= read -r name; do
        FAILED_TESTS+=("$dir: $name")
    done < <(sed -n '/^The following tests FAILED:/,$p' "$output" \
        | sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(([A-Za-z ]+)\)$/\1 (\2)/p')
    rm -f "$output"
    if [ -z "$counts" ]; then
        [ "$status" -eq 0 ] && echo "test: ctest ran no test in $dir" >&2
        return 1
    fi
    set -- $counts
    TOTAL_FAILED=$((TOTAL_FAILED + $1))
    TOTAL_PASSED=$((TOTAL_PASSED + $2 - $1 - ${#skipped[@]}))
    TOTAL_SKIPPED=$((TOTAL_SKIPPED + ${#skipped[@]}))
    SKIPPED_TESTS+=("${skipped[@]}")
    if [ ${#skipped[@]} -gt 0 ] && velmo_services_required; then
        echo "test: CI=true allows no skipped test; skipped in $dir: ${#skipped[@]}" >&2
        return 1
    fi
    return "$status"
}

has_tests() { # build-dir, ctest options...
    local dir=$1
    shift
    ctest --test-dir "$ROOT/$dir" -N "$@" | grep -qE 'Total Tests: [1-9]'
}

# The two packages of the Release build. The .deb is installed on this machine (its
# dependencies must all be there), its program passes a smoke run from the installed
# path with a scratch home, and its desktop entry, icon and metainfo pass the desktop's
# validators; it is removed again afterwards. The archive must hold one bundle folder
# named like it (the program, bundle.json with this version, the icons), relocatable.
check_packages() {
    local dir=$ROOT/build
    local out=$dir/packages scratch status=0
    log "packages (.deb and bundle archive)"
    rm -rf "$out"
    (cd "$dir" && cpack -G "DEB;TGZ") >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; return 1; }
    local deb tgz version bundle
    deb=$(ls "$out"/velmo_*.deb) && tgz=$(ls "$out"/velmo-*.tar.gz) || { echo "packages: missing in $out" >&2; return 1; }
    version=$(dpkg-deb -f "$deb" Version)
    grep -q 'libqt6core6' <<<"$(dpkg-deb -f "$deb" Depends)" \
        || { echo "packages: the .deb's dependencies were not computed" >&2; return 1; }
    # Debian's own checks: any error fails (warnings are shown).
    lintian --fail-on error "$deb" || status=1
    # What the program loads, against what the package depends on: this machine has every
    # package already, so installing the .deb here would never show a missing one.
    "$ROOT/scripts/check-deb-dependencies.sh" "$deb" "$ROOT/VelmoKit" || status=1
    for font in fonts-quicksand fonts-ebgaramond; do
        grep -qw "$font" <<<"$(dpkg-deb -f "$deb" Recommends)" \
            || { echo "packages: the .deb does not recommend $font" >&2; status=1; }
    done
    [ "$(id -u)" -eq 0 ] || { echo "packages: installing the .deb needs root" >&2; return 1; }
    dpkg -i "$deb" >"$dir/dpkg.log" 2>&1 || { cat "$dir/dpkg.log"; dpkg -r velmo >/dev/null 2>&1; return 1; }
    scratch=$(mktemp -d)
    desktop-file-validate /usr/share/applications/app.velmo.Velmo.desktop || status=1
    appstreamcli validate --no-net /usr/share/metainfo/app.velmo.Velmo.metainfo.xml || status=1
    for icon in scalable/apps/app.velmo.Velmo.svg 48x48/apps/app.velmo.Velmo.png 256x256/apps/app.velmo.Velmo.png; do
        [ -s "/usr/share/icons/hicolor/$icon" ] || { echo "packages: icon $icon missing" >&2; status=1; }
    done
    grep -qx 'Icon=app.velmo.Velmo' /usr/share/applications/app.velmo.Velmo.desktop || status=1
    grep -qx 'StartupWMClass=Velmo' /usr/share/applications/app.velmo.Velmo.desktop \
        || { echo "packages: the desktop entry does not name the windows' class" >&2; status=1; }
    for file in /usr/share/man/man1/velmo.1.gz /usr/share/doc/velmo/copyright /usr/share/doc/velmo/changelog.gz; do
        [ -s "$file" ] || { echo "packages: $file missing" >&2; status=1; }
    done
    HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
        VELMO_API_BASE_URL=127.0.0.1:9 VELMO_AUTH_URL=127.0.0.1:9 \
        cmake -DVELMO=/usr/bin/velmo -P "$ROOT/tests/support/CheckSmokeRun.cmake" || status=1
    dpkg -r velmo >"$dir/dpkg.log" 2>&1 || { cat "$dir/dpkg.log"; status=1; }

    bundle=$(basename "$tgz" .tar.gz)
    if tar -tzf "$tgz" | grep -v "^$bundle/"; then
        echo "packages: the archive holds more than the folder $bundle" >&2
        status=1
    fi
    tar -xzf "$tgz" -C "$scratch"
    for file in velmo bundle.json icons/app.velmo.Velmo.svg icons/app.velmo.Velmo.png; do
        [ -s "$scratch/$bundle/$file" ] || { echo "packages: $file missing from the bundle" >&2; status=1; }
    done
    grep -q "\"version\": \"$version\"" "$scratch/$bundle/bundle.json" \
        || { echo "packages: bundle.json does not carry version $version" >&2; status=1; }
    # Relocatable: no library search path baked into the program, no absolute path in the
    # metadata.
    if grep -qE 'RPATH|RUNPATH' <<<"$(readelf -d "$scratch/$bundle/velmo")" || grep -q '"/' "$scratch/$bundle/bundle.json"; then
        echo "packages: the bundle refers to absolute paths" >&2
        status=1
    fi
    rm -rf "$scratch"
    return "$status"
}

stage_normal() {
    # The same configuration as scripts/run.sh's, so that its build finds the app built.
    configure build -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=OFF -DVELMO_UNITY_TESTS=ON || return 1
    build build || return 1
    prebuild_later_stages
    run_ctest build -LE benchmark --parallel "$JOBS" || return 1
    check_packages || { FAILED_TESTS+=("build: the package check"); return 1; }
    # A benchmark that reports an error exits non-zero (tests/support/BenchmarkMain.cpp).
    if has_tests build -L benchmark; then
        log "benchmarks (smoke run)"
        run_ctest build -L benchmark --verbose || return 1
    fi
}

build_asan() {
    # The programs that the session drives on the X server (browsers, office, editors,
    # terminals) run once, in the normal stage: under the sanitizer it is their time, not
    # our code's, that a second run would measure.
    configure build-asan "${SANITIZER_FLAGS[@]}" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DVELMO_SANITIZE=address \
        -DVELMO_TEST_REAL_PROGRAMS=OFF || return 1
    build build-asan
}

stage_asan() {
    await_prebuild asan
    build_asan || return 1
    ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        run_ctest build-asan --parallel "$JOBS"
}

build_tsan() {
    # Only the threaded code's tests (the tests_tsan_* executables) and the libraries they use.
    configure build-tsan "${SANITIZER_FLAGS[@]}" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DVELMO_SANITIZE=thread -DVELMO_TEST_SUBSYSTEMS=none || return 1
    build build-tsan tests_tsan
}

stage_tsan() {
    await_prebuild tsan
    build_tsan || return 1
    # Without address-space randomisation TSan's fixed memory layout fits any kernel's.
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        CTEST_WRAPPER=(setarch "$(uname -m)" -R)
    fi
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/tsan.supp" \
        run_ctest build-tsan --parallel "$JOBS"
    local status=$?
    CTEST_WRAPPER=()
    return "$status"
}

stage_readme() {
    local scratch status=0
    scratch=$(mktemp -d)
    log "the README's run command: scripts/run.sh --smoke"
    HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data \
        VELMO_API_BASE_URL=127.0.0.1:9 VELMO_AUTH_URL=127.0.0.1:9 \
        cmake -DVELMO="$ROOT/scripts/run.sh" -P "$ROOT/tests/support/CheckSmokeRun.cmake" \
        || { FAILED_TESTS+=("scripts/run.sh --smoke"); status=1; }
    rm -rf "$scratch"
    return "$status"
}

# The fuzz targets: tests/<subsystem>/fuzz/<name>Fuzz.cpp.
FUZZ_SOURCES=()
while IFS= read -r source; do
    FUZZ_SOURCES+=("$source")
done < <(find tests -path '*/fuzz/*Fuzz.cpp' | sort)

build_fuzz() {
    local names=() subsystems=() source sub
    for source in "${FUZZ_SOURCES[@]}"; do
        sub=$(echo "$source" | cut -d/ -f2)
        names+=("$(basename "$source" .cpp)")
        [[ " ${subsystems[*]} " == *" $sub "* ]] || subsystems+=("$sub")
    done
    configure build-fuzz "${SANITIZER_FLAGS[@]}" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DCMAKE_CXX_COMPILER=clang++ \
        -DVELMO_SANITIZE=address -DVELMO_BUILD_FUZZERS=ON \
        "-DVELMO_TEST_SUBSYSTEMS=$(IFS=';'; echo "${subsystems[*]}")" || return 1
    build build-fuzz "${names[@]}"
}

running_count() { # pids...
    local pid count=0
    for pid in "$@"; do
        kill -0 "$pid" 2>/dev/null && count=$((count + 1))
    done
    echo "$count"
}

stage_fuzz() {
    local sources=("${FUZZ_SOURCES[@]}") names=() source name sub
    if [ ${#sources[@]} -eq 0 ]; then
        echo "test: no fuzz targets under tests/*/fuzz/" >&2
        return 1
    fi
    for source in "${sources[@]}"; do
        names+=("$(basename "$source" .cpp)")
    done
    await_prebuild fuzz
    build_fuzz || return 1

    # The targets fuzz side by side, one per core (each is single-threaded); each one's
    # output is shown once it ends.
    local seconds=$FUZZ_SECONDS
    local failed=0 index corpus seeds logs pids=()
    logs=$(mktemp -d)
    log "fuzzing ${names[*]} for ${seconds}s each, $JOBS at a time"
    for index in "${!sources[@]}"; do
        name=${names[$index]}
        sub=$(echo "${sources[$index]}" | cut -d/ -f2)
        # New inputs go to a scratch corpus; the checked-in seeds are only read.
        corpus="$ROOT/build-fuzz/corpus/$name"
        mkdir -p "$corpus"
        seeds="$ROOT/tests/$sub/fuzz/corpus_$name"
        [ -d "$seeds" ] || seeds=""
        while [ "$(running_count "${pids[@]}")" -ge "$JOBS" ]; do
            sleep 1
        done
        ASAN_OPTIONS="halt_on_error=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
            "$ROOT/build-fuzz/tests/$name" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$ROOT/build-fuzz/$name-" "$corpus" ${seeds:+"$seeds"} >"$logs/$name.log" 2>&1 &
        pids[$index]=$!
    done
    for index in "${!sources[@]}"; do
        name=${names[$index]}
        if wait "${pids[$index]}"; then
            TOTAL_PASSED=$((TOTAL_PASSED + 1))
            log "fuzzing $name: passed"
            tail -n 12 "$logs/$name.log"
        else
            TOTAL_FAILED=$((TOTAL_FAILED + 1))
            FAILED_TESTS+=("fuzz: $name")
            failed=1
            log "fuzzing $name: FAILED"
            cat "$logs/$name.log"
        fi
    done
    rm -rf "$logs"
    return "$failed"
}

# Compile time is most of a run, and much of the normal stage's test time waits on the one
# X display. So once the normal build is done, the later stages' builds run beside its
# tests at the lowest CPU priority, taking only the time the tests leave idle; each later
# stage waits for its own build to end, then builds again (nothing left to do when the early
# build passed, its errors shown when it failed).
PREBUILD_PID=""
PREBUILD_DIR=""
prebuild_later_stages() {
    local later=() stage
    for stage in $STAGES; do
        case "$stage" in asan | tsan | fuzz) later+=("$stage") ;; esac
    done
    [ ${#later[@]} -gt 0 ] && [ -z "$PREBUILD_PID" ] || return 0
    PREBUILD_DIR=$(mktemp -d)
    # A session of its own, so that stop_prebuild ends the compilers with it.
    setsid nice -n 19 bash -c "
        $(declare -f configure build build_asan build_tsan build_fuzz)
        $(declare -p ROOT JOBS UNITY_FLAGS SANITIZER_FLAGS FUZZ_SOURCES)
        for stage in ${later[*]}; do
            build_\$stage >'$PREBUILD_DIR/'\$stage.log 2>&1
            touch '$PREBUILD_DIR/'\$stage.done
        done" &
    PREBUILD_PID=$!
    log "building the stages ${later[*]} in the background (logs in $PREBUILD_DIR)"
}

await_prebuild() { # stage
    [ -n "$PREBUILD_PID" ] || return 0
    # Nothing else of ours runs now: at the lowest priority the build would get next to
    # nothing of a busy machine's cores. Every process of its session, since ninja starts
    # each compiler in a process group of its own; raising a priority takes root.
    renice -n 0 -p $(ps -o pid= -s "$PREBUILD_PID") >/dev/null 2>&1 || true
    while [ ! -e "$PREBUILD_DIR/$1.done" ] && kill -0 "$PREBUILD_PID" 2>/dev/null; do
        sleep 2
    done
}

stop_prebuild() {
    [ -n "$PREBUILD_PID" ] || return 0
    kill -- "-$PREBUILD_PID" 2>/dev/null
    wait "$PREBUILD_PID" 2>/dev/null
    PREBUILD_PID=""
}

for stage in $STAGES; do
    log "stage $stage"
    started=$(date +%s)
    # Fresh services for every stage: nothing (audio left in the microphone pipe, keyring
    # items, settings) carries over from one stage's tests to the next.
    # shellcheck source=scripts/test-services.sh
    trap 'velmo_stop_test_services; stop_prebuild' EXIT
    if ! source scripts/test-services.sh; then
        velmo_stop_test_services
        echo "test: stage $stage: a test service did not start (see the ERROR lines above); CI=true needs them all" >&2
        exit 1
    fi
    if "stage_$stage"; then result=passed; else result=FAILED; FAILED_STAGES=$((FAILED_STAGES + 1)); fi
    velmo_stop_test_services
    seconds=$(($(date +%s) - started))
    SUMMARY+=("$(printf '%-8s %-7s %5ss' "$stage" "$result" "$seconds")")
done

log "summary"
printf '%s\n' "${SUMMARY[@]}"
echo "total: $TOTAL_PASSED passed, $TOTAL_FAILED failed, $TOTAL_SKIPPED skipped"
if [ ${#FAILED_TESTS[@]} -gt 0 ]; then
    echo "failed:"
    printf '  %s\n' "${FAILED_TESTS[@]}"
fi
if [ "$TOTAL_SKIPPED" -gt 0 ]; then
    echo "skipped:"
    printf '  %s\n' "${SKIPPED_TESTS[@]}"
fi
[ "$FAILED_STAGES" -eq 0 ]
