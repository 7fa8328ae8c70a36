# SPDX-License-Identifier: GPL-3.0-or-later
# The pairs' report of the GIMP bench scripts (bench_pairs in bench.sh):
# reads "PAIR name i a-seconds b-seconds" lines, prints each pair, then per
# name, in the order they came, the median of the ratios a / b, with the
# target where `targets` ("name=target ...") gives one.
BEGIN {
  n_targets = split(targets, list, " ")
  for (k = 1; k <= n_targets; k++) { split(list[k], kv, "="); target[kv[1]] = kv[2] }
}
{
  name = $2; r = $4 / $5
  printf "%-16s pair %s: %s %.3f s  %s %.3f s  ratio %.3f\n", name, $3, a, $4, b, $5, r
  if (!(name in ratios)) order[++names] = name
  ratios[name] = ratios[name] " " r
}
END {
  for (k = 1; k <= names; k++) {
    n = split(ratios[order[k]], v, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    med = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    if (order[k] in target) printf "%-16s median ratio %.3f (target <= %.2f)\n", order[k], med, target[order[k]]
    else printf "%-16s median ratio %.3f\n", order[k], med
  }
}
