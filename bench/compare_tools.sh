#!/usr/bin/env bash
# Times whole commands of veilpix-cli against each format's own tools with
# hyperfine, and prints each pair's mean times and their ratio.
# Usage: bench/compare_tools.sh [BUILD_DIR [ROWS]]   (default build/release)
# ROWS, an extended regular expression, keeps only the rows whose name it
# matches, for example 'vs-convert' or '^tiff-load'; the input files are
# made only for the rows kept (bench/compare_inputs.sh).
set -euo pipefail

build=$(realpath "${1:-build/release}")
rows=${2:-}
# shellcheck source=bench/compare_inputs.sh
source "$(dirname "$(realpath "$0")")/compare_inputs.sh"
cli=$build/src/cli/veilpix-cli
files=$build/bench/veilpix_bench_files
magick=/usr/bin/convert

need() {
  if ! command -v "$1" > /dev/null; then
    echo "missing $1: install $2" >&2
    exit 1
  fi
}
need hyperfine "hyperfine (apt-get install hyperfine)"
need tiffcp "libtiff's tools (apt-get install libtiff-tools)"
need "$magick" "ImageMagick (apt-get install imagemagick)"
need python3 "python3"
need opj_compress "OpenJPEG's tools (apt-get install libopenjp2-tools)"
need cwebp "libwebp's tools (apt-get install webp)"
need heif-convert "libheif's tools (apt-get install libheif-examples)"
need cjxl "libjxl's tools (apt-get install libjxl-tools)"
need JxrEncApp "jxrlib's tools (apt-get install libjxr-tools)"
need dcraw_emu "LibRaw's tools (apt-get install libraw-bin)"
need gdcmimg "GDCM's tools (apt-get install libgdcm-tools)"
need ffmpeg "FFmpeg (apt-get install ffmpeg)"
for program in "$cli" "$files"; do
  [[ -x $program ]] || { echo "missing $program: build veilpix-cli and veilpix_bench_files" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '%-28s %10s %10s %8s\n' comparison "ours (s)" "theirs (s)" ratio

# compare NAME OUT1 OUT2 OURS THEIRS [RUNS]: times both commands, each
# writing a new file (OUT1, OUT2) on every run, after preparing the input
# files they read, and prints the means and their ratio; nothing for a row
# that ROWS leaves out.
compare() {
  local name=$1 out1=$2 out2=$3 ours=$4 theirs=$5 runs=${6:-10}
  [[ -z $rows || $name =~ $rows ]] || return 0
  prepare_inputs "$out1" "$out2" "$ours" "$theirs"
  hyperfine -N --style none --warmup 2 --runs "$runs" --prepare "rm -f $out1 $out2" \
    --export-json "$name.json" "$ours" "$theirs" > /dev/null
  python3 - "$name" "$name.json" <<'PY'
import json, sys
ours, theirs = (r["mean"] for r in json.load(open(sys.argv[2]))["results"])
print(f"{sys.argv[1]:<28} {ours:10.4f} {theirs:10.4f} {ours / theirs:8.2f}")
PY
}

# The synthetic picture and the photograph-like corpus, LZW without and with
# the horizontal predictor, and the page in G4.
compare tiff-lzw-predictor-save o1.tif o2.tif \
  "$cli convert --set TiffCompression=5 photo.tif o1.tif" "tiffcp -c lzw:2 photo.tif o2.tif"
for input in photo_lzw photo_lzwp soft1_lzw soft1_lzwp soft2_lzw soft2_lzwp page_g4; do
  compare "tiff-load-$input" r1.tif r2.tif \
    "$cli convert --set TiffCompression=0 $input.tif r1.tif" "tiffcp -c none $input.tif r2.tif"
done
compare gif-save g1.gif g2.gif "$cli convert palette.bmp g1.gif" "$magick palette.bmp g2.gif"
# The preparation before every run of either side removed g1.gif: the load
# writes it again.
compare gif-load b1.bmp b2.bmp "$cli convert g1.gif b1.bmp" "$magick g1.gif b2.bmp"

# Targa (run-length encoded on both sides) and binary PPM of the 6000 x 4000
# picture: saved from the TIFF, then loaded into BMP.
compare tga-save s1.tga s2.tga "$cli convert photo.tif s1.tga" "$magick photo.tif -compress RLE s2.tga"
compare tga-load l1.bmp l2.bmp "$cli convert photo.tga l1.bmp" "$magick photo.tga l2.bmp"
compare ppm-save s1.ppm s2.ppm "$cli convert photo.tif s1.ppm" "$magick photo.tif s2.ppm"
compare ppm-load l1.bmp l2.bmp "$cli convert photo.ppm l1.bmp" "$magick photo.ppm l2.bmp"

# The protecting commands against convert of the same file: what the road
# through the view and the output list adds besides the work itself.
for ext in bmp tif png; do
  runs=10
  [[ $ext == png ]] && runs=5
  compare "encrypt-vs-convert-$ext" p1.$ext p2.$ext \
    "$cli encrypt -k abc big.bmp p1.$ext" "$cli convert big.bmp p2.$ext" $runs
done
compare decrypt-vs-convert-bmp p1.bmp p2.bmp \
  "$cli decrypt -k abc big.bmp p1.bmp" "$cli convert big.bmp p2.bmp"
compare hide-vs-convert-bmp p1.bmp p2.bmp \
  "$cli hide -t hidden big.bmp p1.bmp" "$cli convert big.bmp p2.bmp"
compare erase-vs-convert-bmp p1.bmp p2.bmp \
  "$cli erase big.bmp p1.bmp" "$cli convert big.bmp p2.bmp"

# Many small frames: every frame read and composed, against ImageMagick
# composing every frame (writing them back as GIF would add its colour
# reduction, a minute per run on these 256-colour frames).
compare gif-1500-frames-info m1 m2 \
  "$cli info anim.gif" "$magick anim.gif -coalesce null:" 5

# JPEG 2000 and HD Photo of a 4000 x 3000 photograph-like picture, lossless,
# against the libraries' own tools (OpenJPEG's with its default single
# thread and with both cores, as ours uses every core).
compare jp2-save o1.jp2 o2.jp2 "$cli convert soft2.bmp o1.jp2" "opj_compress -i soft2.bmp -o o2.jp2" 3
compare jp2-save-2-threads o1.jp2 o2.jp2 \
  "$cli convert soft2.bmp o1.jp2" "opj_compress -threads 2 -i soft2.bmp -o o2.jp2" 3
compare jp2-load r1.bmp r2.bmp "$cli convert soft2.jp2 r1.bmp" "opj_decompress -i soft2.jp2 -o r2.bmp" 3
compare jp2-load-2-threads r1.bmp r2.bmp \
  "$cli convert soft2.jp2 r1.bmp" "opj_decompress -threads 2 -i soft2.jp2 -o r2.bmp" 3

# The formats read and written through libraries, beside each library's own
# tool, on the 4000 x 3000 photograph-like picture. Loads write BMP (PPM for
# djxl, which writes no BMP; PNG for heif-convert, which writes neither).
# Threads as ours: the WebP encoder on one, its decoder with its filter
# thread (dwebp -mt), libjxl on every core as cjxl and djxl by default.
compare webp-save-lossless w1.webp w2.webp \
  "$cli convert soft2.png w1.webp" "cwebp -quiet -lossless -exact soft2.png -o w2.webp" 3
compare webp-save-lossy w1.webp w2.webp \
  "$cli convert --set WebpLossless=false soft2.png w1.webp" "cwebp -quiet soft2.png -o w2.webp" 5
for kind in lossless lossy; do
  compare "webp-load-$kind" r1.bmp r2.bmp \
    "$cli convert soft2_$kind.webp r1.bmp" "dwebp -quiet -mt soft2_$kind.webp -bmp -o r2.bmp" 5
done
for ext in heic avif; do
  compare "$ext-load" r1.png r2.png \
    "$cli convert --set PngCompressionLevel=6 soft2.$ext r1.png" "heif-convert soft2.$ext r2.png" 5
done
compare jxl-save-lossless j1.jxl j2.jxl \
  "$cli convert soft2.png j1.jxl" "cjxl soft2.png j2.jxl -d 0" 3
compare jxl-save-lossy j1.jxl j2.jxl \
  "$cli convert --set JxlLossless=false soft2.png j1.jxl" "cjxl soft2.png j2.jxl -d 1" 5
for kind in lossless lossy; do
  compare "jxl-load-$kind" r1.bmp r2.ppm \
    "$cli convert soft2_$kind.jxl r1.bmp" "djxl soft2_$kind.jxl r2.ppm --quiet" 5
done
compare hdp-save o1.wdp o2.wdp "$cli convert soft2.bmp o1.wdp" "JxrEncApp -i soft2.bmp -o o2.wdp" 3
compare hdp-load r1.bmp r2.bmp "$cli convert soft2.wdp r1.bmp" "JxrDecApp -i soft2.wdp -o r2.bmp" 3
# Camera raw: a 4000 x 3000 DNG developed with the camera's white balance to
# an 8-bit picture, against LibRaw's own tool with the same settings.
compare raw-load r1.ppm camera.dng.ppm "$cli convert camera.dng r1.ppm" "dcraw_emu -w camera.dng" 3

# DICOM: 4000 x 3000 12-bit gray, uncompressed and JPEG-LS, loaded with its
# stored values into a 16-bit PGM, against GDCM's own converter.
compare dicom-load d1.pgm d2.pgm "$cli convert --native scan.dcm d1.pgm" "gdcmimg -i scan.dcm -o d2.pgm" 5
# gdcmimg writes no PNM from compressed data: GDCM's decoding is timed by
# gdcmconv writing the frames uncompressed.
compare dicom-jpegls-load d1.pgm d2.dcm \
  "$cli convert --native scan_ls.dcm d1.pgm" "gdcmconv --raw scan_ls.dcm d2.dcm" 3

# 100 frames of a 640 x 480 video, every frame decoded and converted to
# blue, green, red, against ffmpeg doing the same into nothing; info, like
# ffmpeg, holds one frame at a time.
video() {  # video NAME FFMPEG-OPTIONS...
  local name=$1; shift
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v 100 "$@" "$name"
  compare "video-100-frames-${name##*.}" v1 v2 \
    "$cli info $name" "ffmpeg -hide_banner -loglevel error -i $name -pix_fmt bgr24 -f null -" 5
}
video mpeg1.mpg -c:v mpeg1video -f mpeg
video ffv1.avi -c:v ffv1
