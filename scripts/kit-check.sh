#!/usr/bin/env bash
# Names, in the lines a change adds under src/, the hand-written forms the
# house kit replaces, and points at the kit: a hand Oiter loop
# (Olist_range<T>(list), checker/core/utils/Olist.h), a one-line destroy guard
# (teld::Owned<X_destroy>, kit/Owned.h) and a raw MarvoEnv_get_value of a
# key that has a typed accessor (checker/core/cinit/MarvoEnvAccess.h).
#
#   bash scripts/kit-check.sh [BASE]
#
# BASE is the commit the change is read against (HEAD~1 by default; the
# working tree's changes count too). Exit status 1 when a line is named.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-HEAD~1}
git rev-parse -q --verify "$base^{commit}" >/dev/null || { echo "kit-check: no commit $base" >&2; exit 2; }

# key -> accessor, read off the accessors themselves: each key named in an
# accessor's body belongs to the accessor last declared above it (so that
# an accessor that reads its value without MarvoEnv_get_as counts too).
declare -A accessor
while read -r fn key; do
  accessor[$key]=$fn
done < <(grep -o 'MarvoEnv_get_[a-z_]*(MarvoEnv_ptr env)\|(env, ENV_[A-Z_]*)' src/checker/core/cinit/MarvoEnvAccess.h |
         awk '/^MarvoEnv_get_/ { sub(/\(.*/, ""); fn = $0; next }
              fn != "" { key = $0; gsub(/^\(env, |\)$/, "", key); print fn, key; fn = "" }')

found=0
file=""
line=0
while IFS= read -r text; do
  case "$text" in
    '+++ b/'*) file=${text#+++ b/}; continue ;;
    '+++ '*) file=""; continue ;;
    '@@ '*)
      line=$(sed -E 's/^@@ -[0-9,]+ \+([0-9]+).*/\1/' <<<"$text")
      continue ;;
    '-'*) continue ;;
  esac
  [ -n "$file" ] || continue
  if [ "${text:0:1}" = "+" ]; then
    added=${text:1}
    case "$file" in
      src/*.cpp | src/*.h)
        if grep -qE 'for \(Oiter [a-z_]+ *=|OLIST_FOREACH\(|while \(!Oiter_is_end\(' <<<"$added"; then
          echo "$file:$line: a hand Oiter loop: walk the list with Olist_range<T>(list)"
          found=1
        fi
        if grep -qE '~[A-Za-z_]+\(\) *\{ *[A-Za-z_]+_destroy\([^;]*\); *\}' <<<"$added"; then
          echo "$file:$line: a one-line destroy guard: hold the record in teld::Owned<X_destroy>"
          found=1
        fi
        [ "$file" = src/checker/core/cinit/MarvoEnvAccess.h ] && { line=$((line + 1)); continue; }
        for key in $(grep -oE 'MarvoEnv_get_value\([^,]+, *(ENV_[A-Z_]+)\)' <<<"$added" |
                     sed -E 's/.*(ENV_[A-Z_]+)\)$/\1/'); do
          if [ -n "${accessor[$key]:-}" ]; then
            echo "$file:$line: a raw lookup of $key: call ${accessor[$key]}(env)"
            found=1
          fi
        done
        ;;
    esac
  fi
  line=$((line + 1))
done < <(git diff -U0 --no-color "$base" -- src)
exit $found
