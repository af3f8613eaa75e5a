#!/usr/bin/env bash
# Draws Main.jpg, the main window's picture (126 x 102): a wall section, outside face on the left,
# of brick, insulation, concrete block and plaster. Run it again only to change the picture.
set -euo pipefail
cd "$(dirname "$0")"
draw=(-fill '#b5523b' -draw 'rectangle 8,6 37,95'            # brick outer leaf
      -fill '#e7d9a8' -draw 'line 8,20 37,20' -draw 'line 8,35 37,35' -draw 'line 8,50 37,50'
      -draw 'line 8,65 37,65' -draw 'line 8,80 37,80'
      -draw 'line 22,6 22,20' -draw 'line 15,20 15,35' -draw 'line 29,20 29,35'
      -draw 'line 22,35 22,50' -draw 'line 15,50 15,65' -draw 'line 29,50 29,65'
      -draw 'line 22,65 22,80' -draw 'line 15,80 15,95' -draw 'line 29,80 29,95'
      -fill '#f2d04b' -draw 'rectangle 38,6 63,95'           # insulation
      -stroke '#c99a1c' -fill none
      -draw 'polyline 50,6 42,12 58,18 42,24 58,30 42,36 58,42 42,48 58,54 42,60 58,66 42,72 58,78 42,84 58,90 50,95'
      -stroke none -fill '#9b9d9f' -draw 'rectangle 64,6 99,95'  # concrete block inner leaf
      -fill '#d7d8d9' -draw 'line 64,40 99,40' -draw 'line 64,74 99,74'
      -fill '#f4efe4' -draw 'rectangle 100,6 110,95'         # plaster
      -stroke '#3b3b3b' -fill none -draw 'rectangle 8,6 110,95'
      -draw 'line 37,6 37,95' -draw 'line 63,6 63,95' -draw 'line 99,6 99,95')
/usr/bin/convert -size 126x102 xc:'#dfe9f3' -fill '#8fb3d9' -draw 'rectangle 0,0 7,101' \
    "${draw[@]}" -quality 92 Main.jpg
