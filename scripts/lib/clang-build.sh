# Sourced by the scripts that make the clang builds (sanitizers, fuzzing).

# configure_clang DIR [cmake options...]: an optimised native build with
# debug information, for readable reports; no benchmarks.
configure_clang() {
    dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DSORVANTA_BUILD_BENCHMARKS=OFF "$@"
}

# The AddressSanitizer build, which also holds the fuzz targets.
configure_asan() {
    configure_clang "$root/build/asan" -DSORVANTA_SANITIZE="address;undefined" -DSORVANTA_BUILD_FUZZERS=ON
}
