# Sourced by the soak comparisons: soak_outputs_alike FIRST SECOND WHAT FIRST_NAME ALIKE
# fails unless FIRST printed batches and SECOND printed the same; WHAT names
# the difference, FIRST_NAME the first run, ALIKE the two when they agree.
soak_outputs_alike() {
  if ! grep -q '^batch ' "$1"; then
    echo "the $4 printed no batch"
    return 1
  fi
  if ! diff -u "$1" "$2"; then
    echo "$3"
    return 1
  fi
  echo "$(grep -c '^batch ' "$1") batches alike $5"
}
