# Reading a DLL's tables from the text of `objdump -p`; sourced by the checks
# of the shipped DLLs.

# The image base, as a number.
pe_image_base() { echo $((0x$(awk '/^ImageBase/ { print $2 }' <<<"$1"))); }

# One line per export: its name and its address (image base added), in hex.
pe_exports() {
  local base index rva name
  base=$(pe_image_base "$1")
  declare -A address
  while read -r index rva; do address[$index]=$((base + 0x$rva)); done < <(awk '
    /Export Address Table -- Ordinal Base/ { on = 1; next }
    on && /Export RVA/ { gsub(/[][]/, " "); print $1, $4 }
    on && /^$/ { on = 0 }' <<<"$1")
  while read -r index name; do printf '%s 0x%x\n' "$name" "${address[$index]}"; done < <(awk '
    /\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^\t\[/ { gsub(/[][]/, " "); print $1, $2 }
    on && /^$/ { on = 0 }' <<<"$1")
}
