#!/usr/bin/env bash
# Schema builder benchmark: a generated schema ini of 2,000 and 20,000
# attributes (items of 20 attributes, each with a validator, every fourth a
# list with three optional values) built into a fresh store, built again
# over the existing schema (the old one is deleted in the same
# transaction), and walked in LDAP mode; beside vrn-cs loading the dump of
# the same tree into a fresh store. Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
bdir=${VRN_BUILD_DIR:-$top/_build}
cs=$bdir/platform/rb/vrn_cs/vrn-cs
schema=$bdir/schema_builder/ztl-vrn-build_schema
for p in "$cs" "$schema"; do [ -x "$p" ] || { echo "build first ($p missing)"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT


gen_schema() {
  awk -v attrs="$1" 'BEGIN {
    per = 20; items = attrs / per
    printf "[root]\nschema_type = bench\ndisplay-name = Bench\nchildren = main\n\n"
    printf "[main]\nname = main\nitemtype = directory-schema\nchildren ="
    for (i = 0; i < items; i++) printf "%sitem%05d", (i ? "," : " "), i
    printf "\n"
    for (i = 0; i < items; i++) {
      printf "\n[main/item%05d]\nname = item%05d\nitemtype = item-schema\nproperties = display-name\ndisplay-name = Item %d\nnew =", i, i, i
      for (a = 0; a < per; a++) printf "%sa%02d", (a ? "," : " "), a
      printf "\n"
      for (a = 0; a < per; a++) {
        printf "\n[main/item%05d/a%02d]\nname = a%02d\nitemtype = __attribute__\n", i, a, a
        if (a % 4 == 0) printf "attribute-type = list\noptional_1 = 1=One\noptional_2 = 2=Two\noptional_3 = 3=Three\n"
        printf "properties = default-value,update-during-migration\ndefault-value = v%d\nupdate-during-migration = %d\n", a, a % 3
        printf "validators = check\ncheck = validator-type=LimitedStringValidator\177chars-limit=64\177set-validator=NamesCharsValidator\n"
      }
    }
  }'
}

for attrs in 2000 20000; do
  d=$work/$attrs; mkdir -p "$d"
  gen_schema "$attrs" > "$d/schema.ini"
  printf '[configserver]\napplication-root = .\nstore = store.db\n' > "$d/connections.ini"
  "$cs" init "$d/store.db"
  export VRN_CONNECTION_FILE=$d/connections.ini VRN_LOG_FILE=$d/log.txt
  t0=$(now); "$schema" -s="$d/schema.ini"; t1=$(now)
  "$schema" -s="$d/schema.ini"; t2=$(now)
  "$schema" -s="$d/schema.ini" -attr="$d/list.txt"; t3=$(now)
  "$cs" dump "$d/store.db" /ZTL_Software/vrnkel/Config/configuration-schemas/bench > "$d/tree.cs"
  "$cs" init "$d/copy.db"
  t4=$(now); "$cs" load "$d/copy.db" "$d/tree.cs"; t5=$(now)
  build=$(elapsed "$t0" "$t1"); rebuild=$(elapsed "$t1" "$t2"); ldap=$(elapsed "$t2" "$t3")
  load=$(elapsed "$t4" "$t5")
  echo "attributes $attrs: build ${build}s, rebuild ${rebuild}s, LDAP list ${ldap}s; vrn-cs load of the same tree ${load}s (build/load $(ratio "$build" "$load"))"
done
