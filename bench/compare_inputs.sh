# shellcheck shell=bash
# The input files of compare_tools.sh, each made in the working directory
# when a row first reads it, by veilpix_bench_files ($files), $cli or the
# format's own tools. Sourced by compare_tools.sh.

# DICOM source: 4000 x 3000 12-bit gray in 16-bit little-endian samples.
write_scan_raw() {
  python3 -c "
import sys
row = bytes(b for x in range(4000) for b in (x % 256, (x >> 8) & 15))
sys.stdout.buffer.write(b''.join(row[2 * (y % 7):] + row[:2 * (y % 7)] for y in range(3000)))
" > scan.raw
}

# prepare FILE: writes FILE unless it is there already, after the files it
# is made from; nothing for other names (options, outputs).
prepare() {
  local file=$1
  [[ -e $file ]] && return 0
  case $file in
    photo.tif | soft1.tif | soft2.tif | soft2.bmp | page.tif | palette.bmp | big.bmp | anim.gif \
      | camera.dng) "$files" . "$file" ;;
    *_lzw.tif) prepare "${file%_lzw.tif}.tif"; tiffcp -c lzw "${file%_lzw.tif}.tif" "$file" ;;
    *_lzwp.tif) prepare "${file%_lzwp.tif}.tif"; tiffcp -c lzw:2 "${file%_lzwp.tif}.tif" "$file" ;;
    page_g4.tif) prepare page.tif; tiffcp -c g4 page.tif page_g4.tif ;;
    g1.gif) prepare palette.bmp; "$cli" convert palette.bmp g1.gif ;;
    photo.tga | photo.ppm) prepare photo.tif; "$cli" convert photo.tif "$file" ;;
    soft2.png) prepare soft2.tif; "$cli" convert soft2.tif soft2.png ;;
    soft2.jp2) prepare soft2.bmp; opj_compress -i soft2.bmp -o soft2.jp2 > /dev/null ;;
    soft2.wdp) prepare soft2.bmp; JxrEncApp -i soft2.bmp -o soft2.wdp > /dev/null ;;
    soft2_lossless.webp) prepare soft2.png; cwebp -quiet -lossless soft2.png -o "$file" ;;
    soft2_lossy.webp) prepare soft2.png; cwebp -quiet soft2.png -o "$file" ;;
    soft2.heic) prepare soft2.png; heif-enc soft2.png -o soft2.heic > /dev/null ;;
    soft2.avif) prepare soft2.png; heif-enc -A soft2.png -o soft2.avif > /dev/null ;;
    soft2_lossless.jxl) prepare soft2.png; cjxl soft2.png "$file" -d 0 2> /dev/null ;;
    soft2_lossy.jxl) prepare soft2.png; cjxl soft2.png "$file" -d 1 2> /dev/null ;;
    scan.raw) write_scan_raw ;;
    scan.dcm)
      prepare scan.raw
      gdcmimg -i scan.raw -o scan.dcm --size 4000,3000 --depth 16 --pf 16,12,11 > /dev/null
      ;;
    scan_ls.dcm) prepare scan.dcm; gdcmconv --jpegls scan.dcm scan_ls.dcm ;;
  esac
}

# prepare_inputs OUT1 OUT2 COMMAND...: prepares every word of the commands
# but their outputs OUT1 and OUT2.
prepare_inputs() {
  local out1=$1 out2=$2 command word words
  shift 2
  for command; do
    read -ra words <<< "$command"
    for word in "${words[@]}"; do
      if [[ $word != "$out1" && $word != "$out2" ]]; then prepare "$word"; fi
    done
  done
}
