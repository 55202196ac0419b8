# Sourced by the benchmarks: ZW_SHARED_DATA names the real-world data folder (PGN,
# EPD, perft suites, books), by default shared/data beside the checkout.
ZW_SHARED_DATA=${ZW_SHARED_DATA:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/shared/data}
