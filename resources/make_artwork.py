#!/usr/bin/env python3
"""Draws Ticklane's logo and application icon with ImageMagick.

    python3 resources/make_artwork.py [output-folder]

Writes logo_Zel_680x219.png and icon_1024.png (default: the folder of this script).
Everything is drawn from geometry here; the only outside ingredients are the DejaVu fonts
(fonts-dejavu-core) and our embedded seven-segment font for the icon's read-out.
"""

import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname (os.path.abspath (__file__))
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SEGMENTS = os.path.join (HERE, "LCD7segment.ttf")

AMBER = "#FF9A2E"
AMBER_HOT = "#FFC266"
PAPER = "#F2F2F4"
STEEL = "#A9AEB8"


def run (*args):
    subprocess.run (["convert", *args], check=True)


def biphase_points (bits, x0, width, y_high, y_low):
    """The polyline of a biphase-mark signal: every cell flips at its start, a 1 flips again
    half way, which is exactly how LTC puts bits on tape."""
    cell = width / len (bits)
    level = True
    x = x0
    points = [(x, y_high)]

    def flip (at):
        nonlocal level
        y_from = y_high if level else y_low
        level = not level
        y_to = y_high if level else y_low
        points.append ((at, y_from))
        points.append ((at, y_to))

    for bit in bits:
        flip (x)
        if bit:
            flip (x + cell / 2)
        x += cell

    points.append ((x, y_high if level else y_low))
    return points[1:]


def polyline (points):
    return "stroke-linejoin round stroke-linecap round polyline " + " ".join ("%.1f,%.1f" % p for p in points)


def tick_ring (cx, cy, r_outer, r_inner, count, major_every, r_major_inner):
    lines = []
    for i in range (count):
        a = 2 * math.pi * i / count - math.pi / 2
        inner = r_major_inner if i % major_every == 0 else r_inner
        lines.append ("line %.1f,%.1f %.1f,%.1f" % (cx + inner * math.cos (a), cy + inner * math.sin (a),
                                                   cx + r_outer * math.cos (a), cy + r_outer * math.sin (a)))
    return lines


def emblem (size, path):
    """A round badge: a frame ring of 30 ticks (one per frame) around a biphase waveform."""
    c = size / 2
    wave = biphase_points ([0, 1, 0, 0, 1, 1], c - size * 0.27, size * 0.54, c - size * 0.11, c + size * 0.11)
    ticks = tick_ring (c, c, size * 0.47, size * 0.42, 30, 5, size * 0.385)

    run ("-size", "%dx%d" % (size, size), "xc:none",
         "-fill", "#1E2025",
         "-stroke", "none", "-draw", "circle %.1f,%.1f %.1f,%.1f" % (c, c, c, c - size * 0.49),
         "-fill", "none", "-stroke", "#3A3D46", "-strokewidth", str (size * 0.012),
         "-draw", "circle %.1f,%.1f %.1f,%.1f" % (c, c, c, c - size * 0.49),
         "-stroke", STEEL, "-strokewidth", str (size * 0.012), *sum ((["-draw", t] for t in ticks), []),
         "-stroke", AMBER, "-strokewidth", str (size * 0.022),
         "-draw", "line %.1f,%.1f %.1f,%.1f" % (c, c - size * 0.47, c, c - size * 0.36),
         "-stroke", AMBER, "-strokewidth", str (size * 0.03), "-fill", "none",
                  "-draw", polyline (wave),
         path)


def make_logo (out):
    width, height = 680, 219
    with tempfile.TemporaryDirectory() as tmp:
        badge = os.path.join (tmp, "badge.png")
        emblem (200, badge)

        art = os.path.join (tmp, "art.png")
        run ("-size", "%dx%d" % (width, height), "xc:none",
             badge, "-geometry", "+10+10", "-composite",
             "-font", SANS_BOLD, "-pointsize", "132", "-fill", PAPER, "-kerning", "-4",
             "-annotate", "+238+140", "Zel",
             "-fill", AMBER, "-stroke", "none",
             "-draw", "roundrectangle 240,158 664,166 4,4",
             "-font", SANS, "-pointsize", "38", "-fill", STEEL, "-kerning", "14",
             "-annotate", "+242+206", "TICKLANE",
             "-font", SANS, "-pointsize", "24", "-fill", STEEL, "-kerning", "3",
             "-gravity", "NorthEast", "-annotate", "+18+40", "LTC · MTC",
             "-gravity", "NorthWest",
             art)

        # A soft shadow keeps the light lettering legible on light panels as well as dark ones.
        run (art, "(", "+clone", "-background", "black", "-shadow", "60x4+0+3", ")",
             "+swap", "-background", "none", "-layers", "merge", "+repage",
             "-gravity", "NorthWest", "-crop", "%dx%d+0+0" % (width, height), "+repage",
             "-extent", "%dx%d" % (width, height),
             "-strip", "PNG32:" + os.path.join (out, "logo_Zel_680x219.png"))


def make_icon (out):
    size = 1024
    corner = 224
    c = size / 2
    with tempfile.TemporaryDirectory() as tmp:
        base = os.path.join (tmp, "base.png")
        run ("-size", "%dx%d" % (size, size), "gradient:#3A3E48-#0E0F12", base)

        mask = os.path.join (tmp, "mask.png")
        run ("-size", "%dx%d" % (size, size), "xc:black", "-fill", "white",
             "-draw", "roundrectangle 40,40 %d,%d %d,%d" % (size - 41, size - 41, corner, corner), mask)

        ticks = tick_ring (c, 430, 330, 296, 30, 5, 270)
        wave = biphase_points ([0, 1, 0, 0, 1, 1], c - 220, 440, 430 - 90, 430 + 90)
        face = os.path.join (tmp, "face.png")
        run (base,
             "-fill", "#15161A", "-stroke", "#4A4E58", "-strokewidth", "6",
             "-draw", "circle %.1f,430 %.1f,%.1f" % (c, c, 430 - 350),
             "-stroke", STEEL, "-strokewidth", "10", *sum ((["-draw", t] for t in ticks), []),
             "-stroke", AMBER, "-strokewidth", "16",
             "-draw", "line %.1f,%.1f %.1f,%.1f" % (c, 430 - 330, c, 430 - 250),
             "-fill", "none",              "-stroke", AMBER, "-strokewidth", "20", "-draw", polyline (wave),
             face)

        glow = os.path.join (tmp, "glow.png")
        run ("-size", "%dx%d" % (size, size), "xc:none", "-fill", "none",
                          "-stroke", AMBER_HOT, "-strokewidth", "26", "-draw", polyline (wave),
             "-blur", "0x20", "-channel", "A", "-evaluate", "multiply", "0.55", "+channel", glow)

        readout = os.path.join (tmp, "readout.png")
        segments = ["-font", SEGMENTS] if os.path.exists (SEGMENTS) else ["-font", SANS_BOLD]
        run ("-size", "%dx%d" % (size, size), "xc:none",
             "-fill", "#0A0A0C", "-stroke", "#4A4E58", "-strokewidth", "4",
             "-draw", "roundrectangle 170,812 854,944 22,22",
             "-stroke", "none", *segments, "-pointsize", "84", "-gravity", "North",
             "-fill", "#3A0E0E", "-annotate", "+0+830", "88:88:88:88",
             "-fill", "#FF2A1A", "-annotate", "+0+830", "01:00:00:00",
             readout)

        run (face, glow, "-compose", "screen", "-composite", "-compose", "over",
             readout, "-composite",
             mask, "-alpha", "off", "-compose", "copy-opacity", "-composite",
             "(", "+clone", "-background", "black", "-shadow", "70x14+0+10", ")",
             "+swap", "-background", "none", "-compose", "over", "-layers", "merge", "+repage",
             "-gravity", "Center", "-crop", "%dx%d+0+0" % (size, size), "+repage",
             "-extent", "%dx%d" % (size, size),
             "-strip", "PNG32:" + os.path.join (out, "icon_1024.png"))


if __name__ == "__main__":
    target = sys.argv[1] if len (sys.argv) > 1 else HERE
    make_logo (target)
    make_icon (target)
