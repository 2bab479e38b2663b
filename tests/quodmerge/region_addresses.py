#!/usr/bin/env python3
"""Writes region_addresses.tsv: one address for every region of
libaddressinput's address metadata (Apache-2.0) and the lines its format
string gives for it, read here from the published data on its own terms.

    region_addresses.py DATA_DIR > data/region_addresses.tsv

DATA_DIR is a checkout of the libaddressinput repository. A region with an
example address in testdata/countryinfo.txt (in Latin script) gets that
one; the others get one made up in Latin-1 letters. Fields the format does
not name are left empty, and fields the region does not require are left
out until the address with its country line fits five lines.

Columns: region, name, organisation, street, town, region's area,
postcode, then the expected lines before the country line, "|" between.
"""
import json
import re
import sys
from pathlib import Path

MADE_UP = {
    "name": "Åsa Öberg-Núñez",
    "organization": "Café Müller & Söhne",
    "street1": "12 rue de l'Église",
    "city": "Saint-Étienne",
    "state": "Région Sud",
}
LATIN_LANGUAGES = {"en", "es", "pt"}


def published_formats(text):
    formats = {}
    for code, body in re.findall(r'\{"([A-Z]{2})", "\{"\n(.*?)\n\s*"\}"\}', text, re.S):
        fields = dict(re.findall(r'R"\("(\w+)":"([^"]*)",?\)"', body))
        formats[code] = fields
    return formats


def read_info(text):
    entries = {}
    for line in text.splitlines():
        key, _, value = line.partition("=")
        if key:
            entries[key] = json.loads(value)
    return entries


def example(entries, code):
    for kind in ("latin", "local"):
        found = entries.get(f"examples/{code}/{kind}/_default")
        if not found:
            continue
        if kind == "local" and entries[f"examples/{code}/local"]["languages"] not in LATIN_LANGUAGES:
            continue
        return found["fields"]
    return None


def expected_lines(fmt, values, upper):
    """The lines of fmt for values keyed by the format's letters."""
    out = []
    for part in fmt.split("%n"):
        pieces = re.split(r"(%[A-Za-z])", part)
        # Text before a line's first field prefixes it; text between two
        # fields stands only between two values.
        line, literal, fields_before, written = "", "", 0, False
        for piece in pieces:
            if not piece.startswith("%"):
                literal += piece
                continue
            value = values.get(piece[1], "")
            if value:
                if piece[1] in upper:
                    value = value.upper()
                if fields_before == 0 or written:
                    line += literal
                line += value
                written = True
            fields_before += 1
            literal = ""
        if not any(p.startswith("%") for p in pieces) and part:
            line = part
        if line:
            out.append(line)
    return out


def main():
    data = Path(sys.argv[1])
    formats = published_formats((data / "cpp/src/region_data_constants.cc").read_text(encoding="utf-8"))
    entries = read_info((data / "testdata/countryinfo.txt").read_text(encoding="utf-8"))
    default = entries["data/ZZ"]
    for code in sorted(formats):
        own = formats[code]
        fmt = own.get("lfmt") or own.get("fmt") or default["fmt"]
        require = own.get("require", default["require"])
        upper = entries.get(f"data/{code}", {}).get("upper", "")
        fields = example(entries, code) or dict(MADE_UP, zip=own.get("zipex", "").split(",")[0])
        letters = set(re.findall(r"%([A-Za-z])", fmt))
        values = {
            "N": fields.get("name", ""),
            "O": fields.get("organization", ""),
            "A": fields.get("street1", ""),
            "C": fields.get("city", "") if "C" in letters else "",
            "S": fields.get("state", "") if "S" in letters else "",
            "Z": fields.get("zip", "") if "Z" in letters else "",
        }
        for optional in "OSNZC":
            if len(expected_lines(fmt, values, upper)) + 1 <= 5:
                break
            if optional not in require:
                values[optional] = ""
        lines = expected_lines(fmt, values, upper)
        assert len(lines) + 1 <= 5, code
        row = [code] + [values[k] for k in "NOACSZ"] + ["|".join(lines)]
        print("\t".join(row))


if __name__ == "__main__":
    main()
