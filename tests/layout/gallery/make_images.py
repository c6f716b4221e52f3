#!/usr/bin/env python3
"""Draws the pictures of the gallery layout with ImageMagick's convert.

The PNG files are checked in beside this script; run it again after changing a picture:
    tests/layout/gallery/make_images.py
Film strips hold their frames top to bottom, the slide selector's side by side.
"""

import math
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# Keeps the files identical from run to run: no time stamps in them.
PNG_OPTIONS = ["-depth", "8", "-define", "png:exclude-chunks=date,time", "-strip"]


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def save(args, name):
    convert(*args, *PNG_OPTIONS, os.path.join(HERE, name))


def strip(frames, name, direction="-append"):
    """Draws each frame with frame(i) -> convert arguments and stacks them."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, args in enumerate(frames):
            path = os.path.join(tmp, f"{i:03d}.png")
            convert(*args, path)
            paths.append(path)
        save(["-background", "none", *paths, direction], name)


def polar(cx, cy, radius, degrees):
    a = math.radians(degrees)
    return cx + radius * math.sin(a), cy - radius * math.cos(a)


# ------------------------------------------------------------------------------
def knob_frame(i, count, size=56):
    c = size / 2
    angle = -135 + 270 * i / (count - 1)
    x0, y0 = polar(c, c, 8, angle)
    x1, y1 = polar(c, c, 20, angle)
    return ["-size", f"{size}x{size}", "xc:none",
            "-fill", "#2a2a30", "-stroke", "#9090a0", "-strokewidth", "2",
            "-draw", f"circle {c},{c} {c},{c - 24}",
            "-stroke", "#f0c040", "-strokewidth", "4", "-draw", f"line {x0:.1f},{y0:.1f} {x1:.1f},{y1:.1f}"]


def button_frame(face, lamp, size=(90, 32)):
    w, h = size
    return ["-size", f"{w}x{h}", "xc:none",
            "-fill", face, "-stroke", "#101010", "-strokewidth", "2",
            "-draw", f"roundrectangle 1,1 {w - 2},{h - 2} 6,6",
            "-fill", lamp, "-stroke", "none", "-draw", f"circle {w / 2},{h / 2} {w / 2 + 7},{h / 2}"]


def needle_frame(i, count, size=(160, 90)):
    w, h = size
    angle = -50 + 100 * i / (count - 1)
    x, y = polar(w / 2, h - 6, h - 20, angle)
    return ["-size", f"{w}x{h}", "xc:none",
            "-stroke", "#c01818", "-strokewidth", "2", "-draw", f"line {w / 2},{h - 6} {x:.1f},{y:.1f}",
            "-fill", "#202020", "-stroke", "none", "-draw", f"circle {w / 2},{h - 6} {w / 2 + 5},{h - 6}"]


def meter_face(size=(160, 90)):
    w, h = size
    ticks = []
    for k in range(11):
        angle = -50 + 10 * k
        x0, y0 = polar(w / 2, h - 6, h - 24, angle)
        x1, y1 = polar(w / 2, h - 6, h - 14, angle)
        ticks += ["-stroke", "#c01818" if k >= 8 else "#303030", "-draw", f"line {x0:.1f},{y0:.1f} {x1:.1f},{y1:.1f}"]
    return ["-size", f"{w}x{h}", "xc:#efe6c8", "-fill", "none", "-strokewidth", "2", *ticks,
            "-stroke", "#806040", "-draw", f"rectangle 0,0 {w - 1},{h - 1}"]


def animation_frame(i, count, size=48):
    c = size / 2
    sweep = 360 * (i + 1) / count
    return ["-size", f"{size}x{size}", "xc:#1c1c24",
            "-fill", "none", "-stroke", "#404050", "-strokewidth", "6", "-draw", f"circle {c},{c} {c},{c - 16}",
            "-stroke", "#40c0f0", "-draw", f"arc {c - 16},{c - 16} {c + 16},{c + 16} -90,{-90 + sweep:.1f}"]


def slide_frame(colour, shape, size=(120, 70)):
    w, h = size
    shapes = {
        "circle": f"circle {w / 2},{h / 2} {w / 2 + 22},{h / 2}",
        "square": f"rectangle {w / 2 - 20},{h / 2 - 20} {w / 2 + 20},{h / 2 + 20}",
        "triangle": f"polygon {w / 2},{h / 2 - 24} {w / 2 + 24},{h / 2 + 20} {w / 2 - 24},{h / 2 + 20}",
        "diamond": f"polygon {w / 2},{h / 2 - 26} {w / 2 + 26},{h / 2} {w / 2},{h / 2 + 26} {w / 2 - 26},{h / 2}",
    }
    return ["-size", f"{w}x{h}", f"xc:{colour}", "-fill", "#f4f4f4", "-stroke", "#202020",
            "-strokewidth", "2", "-draw", shapes[shape]]


def main():
    strip([knob_frame(i, 32) for i in range(32)], "knob_strip.png")
    strip([button_frame("#505058", "#303030"), button_frame("#404048", "#607060"),
           button_frame("#505058", "#40f060")], "button_strip.png")
    strip([needle_frame(i, 21) for i in range(21)], "needle_strip.png")
    strip([animation_frame(i, 12) for i in range(12)], "animation_strip.png")
    strip([slide_frame(c, s) for c, s in (("#3060a0", "circle"), ("#a04040", "square"),
                                          ("#40a060", "triangle"), ("#a08030", "diamond"))],
          "slides.png", direction="+append")

    save(meter_face(), "meter_face.png")
    save(["-size", "140x44", "gradient:#6070c0-#303870", "-fill", "#f0f0f0", "-stroke", "none",
          "-draw", "polygon 58,10 58,34 86,22"], "logo.png")
    save(["-size", "40x20", "xc:none", "-fill", "#d0d0d8", "-stroke", "#404048", "-strokewidth", "2",
          "-draw", "roundrectangle 1,1 38,18 4,4", "-stroke", "#404048", "-draw", "line 6,10 33,10"],
         "slider_thumb.png")
    save(["-size", "40x200", "xc:none", "-fill", "#181818", "-stroke", "#606068", "-strokewidth", "1",
          "-draw", "roundrectangle 16,6 23,193 3,3"], "slider_track.png")
    save(["-size", "160x160", "gradient:#283040-#101418", "-stroke", "#405060", "-strokewidth", "1",
          "-draw", "line 80,0 80,159", "-draw", "line 0,80 159,80", "-fill", "none",
          "-draw", "rectangle 0,0 159,159"], "pad_background.png")
    save(["-size", "24x24", "xc:none", "-fill", "#f08030", "-stroke", "#ffffff", "-strokewidth", "2",
          "-draw", "circle 12,12 12,2"], "pad_handle.png")


if __name__ == "__main__":
    main()
