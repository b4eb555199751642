# The figures the benchmarks print. Sourced.

# median COLUMN FILE: the median of a column of numbers, lines reading
# "timeout" left out; n/a when no number is left.
median() {
  { grep -v timeout "$2" || true; } | sort -n -k"$1","$1" | awk -v c="$1" '
    { v[NR] = $c }
    END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ratio A B: A / B with two decimals; n/a when either is no number or B is
# not above 0.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b + 0 <= 0) print "n/a"; else printf "%.2f", a / b }'
}
