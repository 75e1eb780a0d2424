# Sourced by the Windows test scripts: named checks counted in $failures, waiting for a
# condition, and a Linux path as Wine's Z: drive names it.
failures=0
check() {  # check <description> <command...>
  local description=$1
  shift
  if "$@"; then echo "ok   $description"; else echo "FAIL $description"; failures=$((failures + 1)); fi
}
wait_for() {  # wait_for <seconds> <command...>: until the command succeeds
  local limit=$1
  shift
  for _ in $(seq 1 $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
windows_path() { echo "Z:${1//\//\\}"; }
