# What the screen shows, read from a screenshot of the root window
# (ImageMagick's import). Sourced, with DISPLAY set.

# The centre of the pixels of colour $1 (RRGGBB, upper case) on the screen, as
# "X Y"; nothing when no pixel has it.
colour_centre() {
  import -window root -depth 8 txt:- 2>/dev/null |
    awk -F'[,:]' -v colour="#$1" '$0 ~ colour " " { x += $1; y += $2; n++ } END { if (n) print int(x / n), int(y / n) }'
}
