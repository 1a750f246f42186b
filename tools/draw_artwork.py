#!/usr/bin/env python3
# -*- coding: utf-8 -*-
"""Draws the bitmaps and the icon used by starter.exe.

    python3 tools/draw_artwork.py [output_dir]     (default: resources/)

Writes:
    folder_page.bmp      434 x 322, 24 bpp - background of the install page
    progress_banner.bmp  400 x 120, 24 bpp - background of the progress window
    starter.ico          16/32/48 px, 32 bpp with AND masks

The output is fully deterministic (no randomness, no timestamps), so the
files can be regenerated and compared byte for byte.

Layout note: the dialogs stretch the pictures over their client areas, so
every live control position below is given in dialog units and converted
with the same ratios the dialog uses (see dlu_rect_*).  All painted wording
keeps at least a few pixels away from the live controls.
"""

import os
import struct
import sys

try:
    from PIL import Image, ImageDraw, ImageFilter, ImageFont
except ImportError:  # a private interpreter without Pillow: use the system one
    _SYS_PY = "/usr/bin/python3"
    if (os.path.exists(_SYS_PY) and not os.environ.get("DRAW_ARTWORK_REEXEC")
            and os.path.realpath(sys.executable) != os.path.realpath(_SYS_PY)):
        os.environ["DRAW_ARTWORK_REEXEC"] = "1"
        os.execv(_SYS_PY, [_SYS_PY] + sys.argv)
    raise

# --------------------------------------------------------------------------
# palette (matches the skinned controls of the program)
# --------------------------------------------------------------------------
FACE = (20, 20, 20)
FACE_WARM = (35, 30, 25)
YELLOW = (255, 255, 0)
AMBER_LIGHT = (255, 187, 87)
AMBER_MID = (184, 110, 0)
AMBER_DARK = (82, 49, 0)
TEXT = (235, 225, 200)
TEXT_DIM = (170, 160, 140)
HEAD_TOP = (255, 232, 160)
HEAD_BOTTOM = (255, 170, 50)

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SS = 4  # supersampling factor for shapes

# --------------------------------------------------------------------------
# install page geometry
# --------------------------------------------------------------------------
PAGE_W, PAGE_H = 434, 322
PAGE_DLU_W, PAGE_DLU_H = 289, 198

BANNER_W, BANNER_H = 400, 120
BANNER_DLU_W, BANNER_DLU_H = 267, 74


def _font(bold, size):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def page_px(x, y):
    return x * PAGE_W / PAGE_DLU_W, y * PAGE_H / PAGE_DLU_H


def page_rect(x, y, w, h):
    """Dialog-unit rectangle of the install page -> (l, t, r, b) pixels."""
    l, t = page_px(x, y)
    r, b = page_px(x + w, y + h)
    return l, t, r, b


def banner_rect(x, y, w, h):
    return (x * BANNER_W / BANNER_DLU_W, y * BANNER_H / BANNER_DLU_H,
            (x + w) * BANNER_W / BANNER_DLU_W, (y + h) * BANNER_H / BANNER_DLU_H)


# --------------------------------------------------------------------------
# drawing helpers
# --------------------------------------------------------------------------
def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def vertical_gradient(size, stops):
    """stops: list of (y, colour) with increasing y; flat outside."""
    w, h = size
    col = Image.new("RGB", (1, h))
    px = col.load()
    for y in range(h):
        if y <= stops[0][0]:
            c = stops[0][1]
        elif y >= stops[-1][0]:
            c = stops[-1][1]
        else:
            for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
                if y0 <= y <= y1:
                    t = (y - y0) / float(y1 - y0)
                    t = t * t * (3 - 2 * t)  # smoothstep
                    c = lerp(c0, c1, t)
                    break
        px[0, y] = c
    return col.resize((w, h), Image.NEAREST)


class Layer:
    """A supersampled RGBA layer for anti-aliased shapes."""

    def __init__(self, size):
        self.size = size
        self.img = Image.new("RGBA", (size[0] * SS, size[1] * SS), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.img)

    @staticmethod
    def _s(v):
        return [int(round(c * SS)) for c in v]

    def rounded(self, box, radius, outline=None, fill=None, width=1.0):
        l, t, r, b = box
        # pixel-centre coordinates -> supersampled edge coordinates
        self.draw.rounded_rectangle(
            self._s((l, t, r + 1, b + 1)), radius=int(radius * SS),
            outline=outline, fill=fill, width=max(1, int(round(width * SS))))

    def rect(self, box, fill):
        l, t, r, b = box
        self.draw.rectangle(self._s((l, t, r, b)), fill=fill)

    def line(self, p0, p1, fill, width=1.0):
        self.draw.line(self._s(p0) + self._s(p1), fill=fill,
                       width=max(1, int(round(width * SS))))

    def polygon(self, pts, fill):
        self.draw.polygon([tuple(self._s(p)) for p in pts], fill=fill)

    def ellipse(self, box, fill=None, outline=None, width=1.0):
        self.draw.ellipse(self._s(box), fill=fill, outline=outline,
                          width=max(1, int(round(width * SS))))

    def clear(self, box):
        self.rect(box, (0, 0, 0, 0))

    def composite_onto(self, base):
        small = self.img.resize(self.size, Image.BOX)
        out = base.convert("RGBA")
        out.alpha_composite(small)
        return out.convert(base.mode)


def faded_rule(layer, x0, x1, y, colour, fade=60, width=1.0):
    """Horizontal hairline whose ends fade out over `fade` pixels."""
    steps = int((x1 - x0) * 2)
    for i in range(steps):
        xa = x0 + (x1 - x0) * i / steps
        xb = x0 + (x1 - x0) * (i + 1) / steps
        d = min(xa - x0, x1 - xb)
        a = 1.0 if d >= fade else max(0.0, d / fade)
        if a <= 0:
            continue
        layer.line((xa, y + 0.5), (xb, y + 0.5),
                   colour + (int(255 * a),), width)


def diamond(layer, cx, cy, r, colour):
    layer.polygon([(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)], colour)


def radial_glow(img, cx, cy, rx, ry, colour, strength):
    """Soft elliptical glow (additive tint) centred at cx, cy."""
    w, h = img.size
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).ellipse((cx - rx, cy - ry, cx + rx, cy + ry),
                                 fill=int(255 * strength))
    mask = mask.filter(ImageFilter.GaussianBlur(max(rx, ry) / 2.5))
    tint = Image.new("RGB", (w, h), colour)
    return Image.composite(tint, img, mask)


def gradient_text(img, xy, text, font, top, bottom, glow=None, anchor="la"):
    """Text filled with a vertical gradient, optionally with a soft glow.
    Returns the pixel bounding box of the inked text."""
    w, h = img.size
    mask = Image.new("L", (w, h), 0)
    ImageDraw.Draw(mask).text(xy, text, font=font, fill=255, anchor=anchor)
    box = mask.getbbox()
    if glow is not None:
        colour, radius, strength = glow
        g = mask.filter(ImageFilter.GaussianBlur(radius))
        g = g.point(lambda v: int(min(255, v * strength)))
        img.paste(Image.new("RGB", (w, h), colour), (0, 0), g)
    # dark drop shadow for crisp edges on the glow
    shadow = Image.new("L", (w, h), 0)
    ImageDraw.Draw(shadow).text((xy[0] + 1, xy[1] + 1), text, font=font,
                                fill=200, anchor=anchor)
    img.paste(Image.new("RGB", (w, h), (10, 8, 5)), (0, 0), shadow)
    fill = vertical_gradient((w, h), [(box[1], top), (box[3], bottom)])
    img.paste(fill, (0, 0), mask)
    return box


def spaced_text(draw, xy, text, font, fill, spacing):
    """Letter-spaced text (for small capitals labels); returns bbox."""
    x, y = xy
    x0 = x
    for ch in text:
        draw.text((x, y), ch, font=font, fill=fill)
        x += font.getlength(ch) + spacing
    x -= spacing
    b = font.getbbox(text)
    return (int(x0), int(y + b[1]), int(round(x)), int(y + b[3]))


def text_box(draw, xy, text, font, fill, anchor="la"):
    draw.text(xy, text, font=font, fill=fill, anchor=anchor)
    l, t, r, b = draw.textbbox(xy, text, font=font, anchor=anchor)
    return (int(l), int(t), int(r), int(b))


def corner_ticks(layer, box, length, colour, width=1.0):
    """Small L-shaped ornaments in the four corners of box."""
    l, t, r, b = box
    for (x, y, dx, dy) in ((l, t, 1, 1), (r, t, -1, 1), (l, b, 1, -1), (r, b, -1, -1)):
        layer.line((x + 0.5, y + 0.5), (x + 0.5 + dx * length, y + 0.5), colour, width)
        layer.line((x + 0.5, y + 0.5), (x + 0.5, y + 0.5 + dy * length), colour, width)


T_FILL = (255, 200, 50)
T_SHADOW = (8, 6, 4)


def emblem(layer, box):
    """Game emblem: bevelled rounded square carrying a stylised 'T'.
    Drawn into a supersampled Layer; box is in layer pixels."""
    l, t, r, b = box
    s = r - l + 1
    rad = s * 0.2
    bw = max(1.0, s * 0.065)
    # bevel: the light square shows along the upper-left edge, the mid one
    # (shifted by the bevel width) along the lower-right edge
    layer.rounded(box, rad, fill=AMBER_LIGHT + (255,))
    layer.rounded((l + bw, t + bw, r, b), rad, fill=AMBER_MID + (255,))
    layer.rounded((l + bw, t + bw, r - bw, b - bw), rad * 0.7, fill=AMBER_DARK + (255,))
    inner = bw * 1.6
    layer.rounded((l + inner, t + inner, r - inner, b - inner), rad * 0.6,
                  fill=(30, 26, 22, 255))

    def t_shape(dx, dy):
        cx = l + s / 2.0 + dx
        bar_t = t + s * 0.24 + dy
        bar_h = s * 0.16
        bar_w = s * 0.58
        ch = bar_h * 0.6
        stem_w = s * 0.18
        stem_b = t + s * 0.80 + dy
        return [(cx - bar_w / 2, bar_t), (cx + bar_w / 2, bar_t),
                (cx + bar_w / 2 - ch, bar_t + bar_h),
                (cx + stem_w / 2, bar_t + bar_h),
                (cx + stem_w / 2, stem_b - stem_w * 0.55), (cx, stem_b),
                (cx - stem_w / 2, stem_b - stem_w * 0.55),
                (cx - stem_w / 2, bar_t + bar_h),
                (cx - bar_w / 2 + ch, bar_t + bar_h)]

    off = s * 0.04
    layer.polygon(t_shape(off, off), T_SHADOW + (255,))
    layer.polygon(t_shape(0, 0), T_FILL + (255,))


# --------------------------------------------------------------------------
# folder page
# --------------------------------------------------------------------------
PAGE_CONTROLS = {
    "edit_base": (page_px(29, 104)[0], page_px(29, 104)[1],
                  page_px(29, 104)[0] + 145, page_px(29, 104)[1] + 15),
    "edit_sub": (page_px(134, 104)[0], page_px(134, 104)[1],
                 page_px(134, 104)[0] + 95, page_px(134, 104)[1] + 15),
    "browse": page_rect(210, 99, 56, 17),
    "check_start_page": page_rect(194, 14, 8, 8),
    "check_menu": page_rect(162, 132, 8, 8),
    "check_desktop": page_rect(162, 147, 8, 8),
    "next": page_rect(164, 171, 56, 18),
    "cancel": page_rect(224, 171, 56, 18),
}

MARGIN = 28  # left margin of the install page
RIGHT = 411  # right edge of frames and rules (the browse button sits far right)


def draw_folder_page():
    W, H = PAGE_W, PAGE_H
    layout = {}
    img = vertical_gradient((W, H), [(0, FACE), (70, FACE), (H - 1, FACE_WARM)])

    # soft warm glow behind the heading (kept left of the start-page option)
    img = radial_glow(img, 95, 30, 110, 34, (70, 44, 8), 0.55)

    head_font = _font(True, 24)
    sub_font = _font(True, 10)
    body = _font(False, 12)
    bold12 = _font(True, 12)
    small = _font(False, 10)

    lay = Layer((W, H))

    # --- heading --------------------------------------------------------
    layout["heading"] = gradient_text(img, (MARGIN, 14), "Tarmelo Zabaweko",
                                      head_font, HEAD_TOP, HEAD_BOTTOM,
                                      glow=(AMBER_MID, 3, 0.45))
    d = ImageDraw.Draw(img)
    layout["subtitle"] = spaced_text(d, (MARGIN + 1, 44), "BAZARO", sub_font,
                                     AMBER_MID, 3)

    # rule under the heading with diamond ornaments
    rule_y = 64
    faded_rule(lay, MARGIN + 8, RIGHT, rule_y, AMBER_MID, fade=150)
    diamond(lay, MARGIN + 2.5, rule_y + 0.5, 3.2, AMBER_LIGHT + (255,))
    faded_rule(lay, MARGIN + 8, 250, rule_y + 2, AMBER_DARK, fade=120)
    layout["rule"] = (MARGIN, rule_y - 3, RIGHT, rule_y + 3)

    # --- instructions ---------------------------------------------------
    layout["line1"] = text_box(d, (MARGIN, 76), "Aplikacja zainstaluje się w poniższym folderze.",
                               body, TEXT)
    layout["line2"] = text_box(d, (MARGIN, 97),
                               "Aby zmienić folder, kliknij Przeglądaj i wybierz folder.",
                               body, TEXT)
    layout["line3"] = text_box(d, (MARGIN, 113), "Kliknij Dalej aby kontynuować.",
                               body, TEXT)

    # --- "Folder docelowy" group frame ----------------------------------
    fl = MARGIN
    fr = RIGHT
    ft = 145
    fb = 200
    frame = (fl, ft, fr, fb)
    # etched outline: dark line offset by one pixel, amber line on top
    lay.rounded((fl + 1, ft + 1, fr + 1, fb + 1), 5, outline=AMBER_DARK + (255,), width=1)
    lay.rounded(frame, 5, outline=AMBER_MID + (255,), width=1)
    cap = "Folder docelowy"
    cap_x = fl + 12
    cap_w = bold12.getlength(cap)
    lay.clear((cap_x - 5, ft - 3, cap_x + cap_w + 5, ft + 4))
    layout["frame"] = frame

    # --- bottom area ----------------------------------------------------
    sep_y = 266
    faded_rule(lay, MARGIN, RIGHT, sep_y, AMBER_MID, fade=120)
    faded_rule(lay, MARGIN, RIGHT, sep_y + 1, (10, 8, 5), fade=120)
    emblem(lay, (MARGIN, 280, MARGIN + 26, 306))

    img = lay.composite_onto(img)
    d = ImageDraw.Draw(img)

    layout["frame_caption"] = text_box(d, (cap_x, ft + 1), cap, bold12, AMBER_LIGHT,
                                       anchor="lm")

    # disk-space note, on the row of the first option
    menu = PAGE_CONTROLS["check_menu"]
    desk = PAGE_CONTROLS["check_desktop"]
    row1 = (menu[1] + menu[3]) / 2.0
    row2 = (desk[1] + desk[3]) / 2.0
    label = "Wymagane miejsce: "
    b1 = text_box(d, (MARGIN, row1), label, body, TEXT_DIM, anchor="lm")
    b2 = text_box(d, (MARGIN + body.getlength(label), row1), "51MB", bold12,
                  AMBER_LIGHT, anchor="lm")
    layout["space_note"] = (b1[0], min(b1[1], b2[1]), b2[2], max(b1[3], b2[3]))

    # option captions right beside their check boxes
    cx = int(menu[2]) + 5
    layout["caption_menu"] = text_box(d, (cx, row1), "Dodaj do Menu Start", body, TEXT,
                                      anchor="lm")
    layout["caption_desktop"] = text_box(d, (cx, row2), "Utwórz skrót na Pulpicie",
                                         body, TEXT, anchor="lm")

    # small signature next to the emblem
    layout["signature"] = text_box(d, (MARGIN + 34, 284), "Tarmelo Zabaweko", _font(True, 10),
                                   AMBER_MID)
    layout["signature2"] = text_box(d, (MARGIN + 34, 297), "Instalator", small, TEXT_DIM)
    layout["emblem"] = (MARGIN, 280, MARGIN + 26, 306)
    return img, layout


# --------------------------------------------------------------------------
# progress banner
# --------------------------------------------------------------------------
def draw_progress_banner():
    W, H = BANNER_W, BANNER_H
    layout = {}
    img = vertical_gradient((W, H), [(0, FACE_WARM), (84, FACE), (H - 1, FACE)])
    img = radial_glow(img, 110, 26, 120, 30, (70, 44, 8), 0.55)

    bar = banner_rect(14, 61, 239, 8)
    bl, bt, br, bb = int(bar[0]), int(bar[1]), int(round(bar[2])), int(round(bar[3]))
    layout["bar"] = (bl, bt, br, bb)

    lay = Layer((W, H))
    # emblem at the right
    emblem(lay, (W - 20 - 36, 10, W - 20, 46))
    layout["emblem"] = (W - 56, 10, W - 20, 46)

    # rule
    rule_y = 56
    diamond(lay, 22.5, rule_y + 0.5, 3.2, AMBER_LIGHT + (255,))
    faded_rule(lay, 28, W - 20, rule_y, AMBER_MID, fade=140)
    faded_rule(lay, 28, 230, rule_y + 2, AMBER_DARK, fade=110)

    # progress well: plain dark, framed in amber 3 px outside the bar
    well = (bl - 4, bt - 4, br + 3, bb + 3)
    lay.rounded((well[0] + 1, well[1] + 1, well[2] + 1, well[3] + 1), 3,
                outline=AMBER_DARK + (255,))
    lay.rounded(well, 3, outline=AMBER_MID + (255,))
    lay.rect((bl - 2, bt - 2, br + 2, bb + 2), FACE + (255,))
    corner_ticks(lay, (well[0] - 3, well[1] - 3, well[2] + 3, well[3] + 3), 4,
                 AMBER_LIGHT + (170,))
    layout["bar_frame"] = well

    img = lay.composite_onto(img)
    layout["heading"] = gradient_text(img, (20, 10), "Tarmelo Zabaweko", _font(True, 24),
                                      HEAD_TOP, HEAD_BOTTOM, glow=(AMBER_MID, 3, 0.45))
    d = ImageDraw.Draw(img)
    layout["subtitle"] = spaced_text(d, (21, 40), "BAZARO", _font(True, 10), AMBER_MID, 3)
    layout["line"] = text_box(d, (20, 66), "Aktualizacja i uruchamianie gry",
                              _font(False, 12), TEXT)

    # keep the bar area itself exactly the face colour
    img.paste(FACE, (bl - 1, bt - 1, br + 2, bb + 2))
    return img, layout


# --------------------------------------------------------------------------
# icon
# --------------------------------------------------------------------------
def draw_icon(size):
    if size <= 16:
        return draw_icon_16()
    lay = Layer((size, size))
    emblem(lay, (0, 0, size - 1, size - 1))
    return lay.img.resize((size, size), Image.BOX)


def draw_icon_16():
    """Hand-placed pixels: a smoothly scaled emblem is mush at 16 px."""
    img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    p = img.load()
    for y in range(16):
        for x in range(16):
            if x in (0, 15) and y in (0, 15):
                continue  # rounded corners
            if (x == 0 and y < 15) or (y == 0 and x < 15):
                c = AMBER_LIGHT
            elif x == 15 or y == 15:
                c = AMBER_MID
            elif x == 14 or y == 14 or x == 1 or y == 1:
                c = AMBER_DARK
            else:
                c = (30, 26, 22)
            p[x, y] = c + (255,)
    for (x, y) in ((1, 0), (0, 1), (14, 0), (15, 1), (0, 14), (1, 15), (15, 14), (14, 15)):
        r, g, b, _ = p[x, y]
        p[x, y] = (r, g, b, 140)
    # the T with a one pixel shadow to the lower right
    t_pixels = [(x, y) for x in range(4, 12) for y in (4, 5)]
    t_pixels += [(x, y) for x in (7, 8) for y in range(6, 12)]
    shadow = set((x + 1, y + 1) for x, y in t_pixels) - set(t_pixels)
    for x, y in shadow:
        p[x, y] = T_SHADOW + (255,)
    for x, y in t_pixels:
        p[x, y] = T_FILL + (255,)
    p[4, 5] = AMBER_MID + (255,)
    p[11, 5] = AMBER_MID + (255,)
    p[7, 12] = AMBER_MID + (255,)
    p[8, 12] = AMBER_MID + (255,)
    return img


def write_ico(path, images):
    """Classic ICO: 32 bpp BGRA bitmaps plus 1 bpp AND masks."""
    entries = []
    blobs = []
    for im in images:
        w, h = im.size
        px = im.load()
        xor = bytearray()
        for y in range(h - 1, -1, -1):
            for x in range(w):
                r, g, b, a = px[x, y]
                xor += bytes((b, g, r, a))
        stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for y in range(h - 1, -1, -1):
            row = bytearray(stride)
            for x in range(w):
                if px[x, y][3] < 128:
                    row[x // 8] |= 0x80 >> (x % 8)
            mask += row
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        blobs.append(header + bytes(xor) + bytes(mask))
        entries.append((w, h))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (w, h), blob in zip(entries, blobs):
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(out)


# --------------------------------------------------------------------------
def main(argv):
    args = [a for a in argv[1:] if not a.startswith("-")]
    show = "--layout" in argv[1:]
    if args:
        out_dir = args[0]
    else:
        out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    out_dir = os.path.normpath(out_dir)
    os.makedirs(out_dir, exist_ok=True)

    page, page_layout = draw_folder_page()
    page.convert("RGB").save(os.path.join(out_dir, "folder_page.bmp"), "BMP")

    banner, banner_layout = draw_progress_banner()
    banner.convert("RGB").save(os.path.join(out_dir, "progress_banner.bmp"), "BMP")

    write_ico(os.path.join(out_dir, "starter.ico"), [draw_icon(s) for s in (16, 32, 48)])

    if show:
        for title, lay in (("folder_page", page_layout), ("progress_banner", banner_layout)):
            print(title)
            for k, v in lay.items():
                print("  %-16s %s" % (k, tuple(int(round(c)) for c in v)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
