#pragma once

// The fontTools script that makes a family of one regular face: a copy of an installed
// TrueType face with its names changed. Run as
//     /usr/bin/python3 -c SCRIPT SOURCE COPY FAMILY [POSTSCRIPT]
// A family in other letters than ASCII ("Гротеск Проба") has its names in Unicode records only
// (the Macintosh Roman ones cannot hold it) and the PostScript name POSTSCRIPT.
// (the tests' font folders, PrivateFonts::AddRegularOnlyFamily, and exportbench's made-up styles).
inline constexpr const char* kRegularOnlyFamilyScript =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "font = TTFont(sys.argv[1])\n"
    "name = font['name']\n"
    "family = sys.argv[3]\n"
    "for record in list(name.names):\n"
    "    if record.nameID in (16, 17, 21, 22):\n"
    "        name.names.remove(record)\n"
    "postscript = sys.argv[4] if len(sys.argv) > 4 else family.replace(' ', '') + '-Regular'\n"
    "for nameID, text in ((1, family), (2, 'Regular'), (3, family + ' Regular'), (4, family), (6, postscript)):\n"
    "    name.setName(text, nameID, 3, 1, 0x409)\n"
    "    if text.isascii():\n"
    "        name.setName(text, nameID, 1, 0, 0)\n"
    "font['OS/2'].usWeightClass = 400\n"
    "font['OS/2'].fsSelection = 0x40\n"
    "font['head'].macStyle = 0\n"
    "font.save(sys.argv[2])\n";
