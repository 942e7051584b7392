#!/usr/bin/env bash
# Faces on paper against the export, and a made-up bold from a large face against a real bold
# face of the same size: `rptool print --pdf` (Qt's PDF engine, as a print queue is) and
# `rptool export --format pdf` of reports of one memo a page, each run's wall time, peak
# resident memory (GNU time) and bytes, and what poppler reads back (the fonts pdffonts lists
# as embedded, whether pdftotext gives the text). A timed run, never a test (usage below).
set -euo pipefail
cli_name='paper-faces.sh'
cli_usage='usage: paper-faces.sh RPTOOL [PAGES...]

Faces on paper against the export: rptool print --pdf and rptool export --format pdf of
reports of PAGES pages of one memo a page (30 and 200 when none are given), each run'"'"'s wall
time, peak resident memory, bytes, the fonts embedded and whether the text reads back.
WenQuanYi Zen Hei (fonts-wqy-zenhei) and AR PL UMing (fonts-arphic-uming) are read from
FONTS_ROOT (default /), so the Debian packages may be unpacked there (dpkg -x) rather than
installed; the fonts folder of the run adds them to the system'"'"'s fonts.
'
# shellcheck source=scripts/lib/command-line.sh
source "$(dirname "$0")/../scripts/lib/command-line.sh"

operands=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    -h | --help) cli_answer_help ;;
    --version | -V) cli_answer_version ;;
    --) shift; operands+=("$@"); break ;;
    *) cli_is_option "$1" && cli_unknown_option "$1"; operands+=("$1") ;;
  esac
  shift
done
for operand in "${operands[@]}"; do
  cli_not_empty "$operand"
done
((${#operands[@]} > 0)) || cli_mistake "no rptool given"
[[ -f ${operands[0]} && -x ${operands[0]} ]] || cli_mistake "\"${operands[0]}\" is not a program"
rptool=$(realpath "${operands[0]}")
pages=("${operands[@]:1}")
for count in "${pages[@]}"; do
  cli_number PAGES "$count" 1 100000
done
((${#pages[@]} > 0)) || pages=(30 200)
root=${FONTS_ROOT:-/}
wqy="$root/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
uming="$root/usr/share/fonts/truetype/arphic/uming.ttc"
[[ -f $wqy && -f $uming ]] || { echo "paper-faces: $wqy and $uming are needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fonts"
# A real bold face as large as WenQuanYi Zen Hei: its first face, named "Dax Zen Hei", once as
# it is and once set bold.
/usr/bin/python3 - "$wqy" "$work/fonts" <<'EOF'
import sys
from fontTools.ttLib import TTFont
for weight, style in ((500, "Regular"), (700, "Bold")):
    font = TTFont(sys.argv[1], fontNumber=0)
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (1, 2, 4, 6, 16, 17):
            name.names.remove(record)
    for name_id, text in ((1, "Dax Zen Hei"), (2, style), (4, "Dax Zen Hei " + style), (6, "DaxZenHei-" + style)):
        name.setName(text, name_id, 3, 1, 0x409)
    font["OS/2"].usWeightClass = weight
    font["OS/2"].fsSelection = 0x20 if weight == 700 else 0x40
    font["head"].macStyle = 1 if weight == 700 else 0
    font.save("%s/DaxZenHei-%s.ttf" % (sys.argv[2], style))
EOF
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$work/cache</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <dir>$(dirname "$wqy")</dir>
  <dir>$(dirname "$uming")</dir>
  <dir>$work/fonts</dir>
</fontconfig>
EOF
export FONTCONFIG_FILE="$work/fonts.conf"

# A report of PAGES pages of one memo each, 30 lines of TEXT in FONT and STYLE (1 bold).
report() { # font style text pages out
    /usr/bin/python3 - "$@" <<'EOF'
import sys
font, style, text, pages, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
body = "&#13;&#10;".join([text] * 30)
page = ('  <TrpReportPage Name="Page%d" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" '
        'RightMargin="10" TopMargin="10" BottomMargin="10">\n'
        '    <TrpReportTitle Name="Title%d" Left="0" Top="0" Width="718" Height="1040">\n'
        '      <TrpMemoView Name="Memo%d" Left="0" Top="0" Width="718" Height="1030" Font.Charset="1" Font.Color="0" '
        'Font.Height="-24" Font.Name="%s" Font.Style="%d" ParentFont="False" Text="%s"/>\n'
        '    </TrpReportTitle>\n  </TrpReportPage>\n')
with open(out, "w") as f:
    f.write('<?xml version="1.0" encoding="utf-8" standalone="no"?>\n<TrpReport Version="4.15" '
            'ScriptLanguage="RireroRidoze" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">\n'
            '  <TrpDataPage Name="Data" Left="0" Top="0" Width="1000" Height="1000"/>\n')
    for p in range(pages):
        f.write(page % (p + 1, p, p, font, style, body))
    f.write('</TrpReport>\n')
EOF
}

# One road's run: seconds, peak kB, bytes, embedded fonts, whether the text reads back.
road() { # name zp3 road text
    local out="$work/$1-$3.pdf" timing
    if [[ $3 == paper ]]; then
        timing=$( { /usr/bin/time -f "%e %M" "$rptool" print "$2" --pdf "$out" >/dev/null; } 2>&1 | tail -1)
    else
        timing=$( { /usr/bin/time -f "%e %M" "$rptool" export "$2" --format pdf --out "$out" >/dev/null; } 2>&1 | tail -1)
    fi
    local fonts reads=no
    fonts=$(pdffonts "$out" | awk 'NR > 2 && $(NF-4) == "yes"' | wc -l)
    pdftotext -enc UTF-8 "$out" - | tr -d ' \n' | grep -qF "$(tr -d ' ' <<<"$4")" && reads=yes
    # GNU time writes its seconds with a point in every locale; bash's printf reads them by the
    # locale's decimal sign, so the figures are read and written in the C locale.
    LC_ALL=C printf '%-28s %-6s %7.2f s %7d kB peak %10d bytes  embedded=%d text=%s\n' "$1" "$3" \
        "${timing% *}" "${timing#* }" "$(stat -c %s "$out")" "$fonts" "$reads"
}

latin="Hamburgefonstiv Съешь ещё 0123"
han="中文字体测试打印纸张上的文字应当可以复制回来"
for n in "${pages[@]}"; do
    for face in "DejaVu Sans|0|$latin" "DejaVu Sans Light|0|$latin" "DejaVu Sans Condensed|0|$latin" \
                "WenQuanYi Zen Hei|0|$han" "AR PL UMing CN|0|$han" "DejaVu Sans|0|$han" \
                "DejaVu Sans Light|1|$latin" "WenQuanYi Zen Hei|1|$han" "Dax Zen Hei|1|$han"; do
        IFS='|' read -r font style text <<<"$face"
        name="${font// /}-$style-$n"
        report "$font" "$style" "$text" "$n" "$work/$name.zi3"
        "$rptool" prepare "$work/$name.zi3" --out "$work/$name.zp3" >/dev/null
        road "$name" "$work/$name.zp3" paper "$text"
        road "$name" "$work/$name.zp3" export "$text"
    done
done
