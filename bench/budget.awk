# Google Benchmark's CSV medians against a budget in nanoseconds (awk -F, -v budget=NS -f bench/budget.awk).
/_median"?,/ {
  name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
  ns = $4
  printf "%-40s %10.1f us   %6.3f of the 1 ms budget\n", name, ns / 1000, ns / budget
}
