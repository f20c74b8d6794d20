# Read by the kit's test scripts: their common arguments, PREFIX SOURCE_DIR WORK_DIR [--phone] -- [more cmake
# arguments], into prefix, source, work and phone (1 with --phone), leaving the cmake arguments in "$@".
prefix=$1 source=$2 work=$3
shift 3
phone=0
[ "${1:-}" = --phone ] && { phone=1; shift; }
[ "${1:-}" = -- ] && shift
