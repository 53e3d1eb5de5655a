#!/usr/bin/env python3
# Writes the small pictures the reader tests decode, with Pillow (Debian's
# python3-pil) and, for two layouts Pillow does not write, by hand. Every
# picture shows the same 5 x 3 pattern (see Pattern), stored so that it
# reads upright, unless its name says otherwise. Run from this folder; the
# files are kept in the repository, so the tests need neither tool.
import io, struct, zlib
from PIL import Image, ImageCms

W, H = 5, 3

def pattern(x, y):
    return (100 + 20 * x, 80 + 30 * y, 60 + 10 * (x + y))

def upright():
    im = Image.new('RGB', (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), pattern(x, y))
    return im

def alpha_of(x, y):
    return [255, 0, 128, 64, 200][x] if y != 1 else 255

def with_alpha():
    im = upright().convert('RGBA')
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), pattern(x, y) + (alpha_of(x, y),))
    return im

def exif(orientation=None, dpi=None, taken=None):
    e = Image.Exif()
    if orientation:
        e[0x0112] = orientation
    if dpi:
        e[0x011A] = dpi
        e[0x011B] = dpi
        e[0x0128] = 2
    if taken:
        e[0x8769] = {0x9003: taken}
    return e.tobytes()

# What a viewer applies for each orientation, undone, so that applying the
# orientation shows the pattern upright again.
STORE = {2: Image.FLIP_LEFT_RIGHT, 3: Image.ROTATE_180, 4: Image.FLIP_TOP_BOTTOM,
         5: Image.TRANSPOSE, 6: Image.ROTATE_90, 7: Image.TRANSVERSE, 8: Image.ROTATE_270}

def grey():
    im = Image.new('L', (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), pattern(x, y)[0])
    return im

def palette(colours):
    im = Image.new('P', (W, H))
    im.putpalette([c for rgb in [pattern(x, y) for y in range(H) for x in range(W)][:colours] for c in rgb])
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), (y * W + x) % colours)
    return im

u = upright()
# PNG
u.save('rgb8.png')
with_alpha().save('rgba8.png')
grey().save('grey8.png')
grey().convert('I').point(lambda v: v * 257).save('grey16.png')
palette(15).save('palette4.png', bits=4)
palette(15).save('palette8.png')
pt = palette(15); pt.info['transparency'] = 2; pt.save('palette_trns.png', transparency=2)
u.save('dpi100.png', dpi=(100, 100))
Image.new('RGB', (600, 400), (10, 200, 30)).save('natural600x400.png', dpi=(100, 100))
for o, t in STORE.items():
    u.transpose(t).save('orient%d.png' % o, exif=exif(o))
# 16-bit RGB and an interlaced picture, by hand: Pillow writes neither.
def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
def png(w, h, depth, ctype, rows, interlace=0, chunks=b''):
    raw = b''.join(b'\0' + r for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, interlace)) +
            chunks + png_chunk(b'IDAT', zlib.compress(raw)) + png_chunk(b'IEND', b''))
open('rgb16.png', 'wb').write(png(W, H, 16, 2, [b''.join(struct.pack('>HHH', *[c * 257 + 7 for c in pattern(x, y)])
                                                         for x in range(W)) for y in range(H)]))
# A file gamma (gAMA) without a profile: the pattern stored as linear light
# (gamma 1.0), in colour, palette and grey; and stored as it is with gamma
# 1/2.2, which means sRGB.
def linear(v):
    c = v / 255
    return round(255 * (c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4))
def gama(g):
    return png_chunk(b'gAMA', struct.pack('>I', g))
open('gamma10.png', 'wb').write(png(W, H, 8, 2, [bytes(linear(c) for x in range(W) for c in pattern(x, y))
                                                 for y in range(H)], chunks=gama(100000)))
plte = png_chunk(b'PLTE', bytes(linear(c) for y in range(H) for x in range(W) for c in pattern(x, y)))
open('gamma10_palette.png', 'wb').write(png(W, H, 8, 3, [bytes(y * W + x for x in range(W)) for y in range(H)],
                                            chunks=gama(100000) + plte))
open('gamma10_grey.png', 'wb').write(png(W, H, 8, 0, [bytes(linear(pattern(x, y)[0]) for x in range(W))
                                                      for y in range(H)], chunks=gama(100000)))
open('gamma045.png', 'wb').write(png(W, H, 8, 2, [bytes(c for x in range(W) for c in pattern(x, y))
                                                  for y in range(H)], chunks=gama(45455)))
# Adam7 passes of the 5 x 3 picture: (x0, y0, dx, dy) per pass.
passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
raw = b''
for x0, y0, dx, dy in passes:
    xs, ys = range(x0, W, dx), range(y0, H, dy)
    if len(xs) and len(ys):
        for y in ys:
            raw += b'\0' + b''.join(bytes(pattern(x, y)) for x in xs)
open('rgb8_interlaced.png', 'wb').write(
    b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 1)) +
    png_chunk(b'IDAT', zlib.compress(raw)) + png_chunk(b'IEND', b''))
# A picture that claims 100000 x 100000 pixels in a hundred bytes.
open('huge.png', 'wb').write(png(100000, 100000, 8, 2, [b'\0\0\0']))
# A colour profile far from sRGB (ROMM primaries, gamma 1.8), written by
# hand: Pillow builds no RGB profile but sRGB. The pattern's values are
# stored as they are, meaning colours in that space; icc_expected.ppm holds
# what Little CMS (through Pillow) makes of them in sRGB.
def s15(v):
    return struct.pack('>i', round(v * 65536))
def xyz(x, y, z):
    return b'XYZ ' + b'\0' * 4 + s15(x) + s15(y) + s15(z)
def curv(gamma):
    return b'curv' + b'\0' * 4 + struct.pack('>IH', 1, round(gamma * 256)) + b'\0\0'
def desc(text):
    t = text.encode() + b'\0'
    return b'desc' + b'\0' * 4 + struct.pack('>I', len(t)) + t + b'\0' * 8 + b'\0' * 3 + b'\0' * 67
tags = [(b'desc', desc('test wide gamut')), (b'wtpt', xyz(0.9642, 1.0, 0.8249)),
        (b'rXYZ', xyz(0.7977, 0.2880, 0.0)), (b'gXYZ', xyz(0.1352, 0.7119, 0.0)),
        (b'bXYZ', xyz(0.0313, 0.0001, 0.8249)), (b'rTRC', curv(1.8)), (b'gTRC', curv(1.8)), (b'bTRC', curv(1.8))]
def profile(kind, tags):
    table, body = b'', b''
    at = 128 + 4 + 12 * len(tags)
    for sig, data in tags:
        data += b'\0' * (-len(data) % 4)
        table += sig + struct.pack('>II', at + len(body), len(data))
        body += data
    size = at + len(body)
    out = (struct.pack('>I', size) + b'\0' * 4 + struct.pack('>I', 0x02100000) + kind + b'\0' * 12 +
           b'acsp' + b'\0' * 28 + s15(0.9642) + s15(1.0) + s15(0.8249) + b'\0' * 48)
    out += struct.pack('>I', len(tags)) + table + body
    assert len(out) == size
    return out
icc = profile(b'mntrRGB XYZ ', tags)
converted = ImageCms.profileToProfile(u, ImageCms.ImageCmsProfile(io.BytesIO(icc)), ImageCms.createProfile('sRGB'),
                                      renderingIntent=ImageCms.Intent.PERCEPTUAL)
converted.save('icc_expected.ppm')
u.save('icc.png', icc_profile=icc)
u.save('icc.jpg', quality=100, subsampling=0, icc_profile=icc)
u.save('icc.tif', tiffinfo={34675: icc})
u.save('icc.webp', lossless=True, icc_profile=icc)

# JPEG
u.save('rgb.jpg', quality=100, subsampling=0)
grey().save('grey.jpg', quality=100)
u.save('dpi150.jpg', quality=100, subsampling=0, dpi=(150, 150))
u.save('exif_dpi240.jpg', quality=100, subsampling=0, exif=exif(dpi=240), dpi=(0, 0))
u.convert('CMYK').save('cmyk.jpg', quality=100)
u.transpose(STORE[6]).save('orient6.jpg', quality=100, subsampling=0, exif=exif(6))
# A CMYK printer profile far from the plain conversion (the paper and every
# colour shifted), written by hand: a grid of 2 points a channel from CMYK
# to Lab. cmyk_icc_expected.ppm holds what Little CMS makes of the pattern
# through it.
def lab(rgb):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(c) for c in rgb)
    x = (0.4360747 * r + 0.3850649 * g + 0.1430804 * b) / 0.9642
    y = 0.2225045 * r + 0.7168786 * g + 0.0606169 * b
    z = (0.0139322 * r + 0.0971045 * g + 0.7141733 * b) / 0.8249
    f = lambda t: t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116
    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))
grid = b''
for c in (0, 1):
    for m in (0, 1):
        for y in (0, 1):
            for k in (0, 1):
                L, A, B = lab([255 * (1 - v) * (1 - k) for v in (c, m, y)])
                grid += bytes(max(0, min(255, round(v))) for v in (6 + 0.9 * L * 2.55, A + 128 + 8, B + 128 + 14))
identity = s15(1) + s15(0) * 3 + s15(1) + s15(0) * 3 + s15(1)
mft1 = b'mft1' + b'\0' * 4 + bytes([4, 3, 2, 0]) + identity + bytes(range(256)) * 4 + grid + bytes(range(256)) * 3
cmyk_icc = profile(b'prtrCMYKLab ', [(b'desc', desc('test printer')), (b'wtpt', xyz(0.9642, 1.0, 0.8249)),
                                     (b'A2B0', mft1)])
u.convert('CMYK').save('cmyk_icc.jpg', quality=100, subsampling=0, icc_profile=cmyk_icc)
ImageCms.profileToProfile(u.convert('CMYK'), ImageCms.ImageCmsProfile(io.BytesIO(cmyk_icc)),
                          ImageCms.createProfile('sRGB'), renderingIntent=ImageCms.Intent.PERCEPTUAL,
                          outputMode='RGB').save('cmyk_icc_expected.ppm')
# Data that ends before the picture does, an end marker after it: half the
# scan of a noisy picture, and a few rows' data under a frame header that
# declares 26000 x 26000 (baseline) or 30000 x 30000 (progressive) pixels.
def declare(d, w, h):
    i = 2
    while d[i + 1] not in (0xC0, 0xC2):
        i += 2 + struct.unpack('>H', d[i + 2:i + 4])[0]
    return d[:i + 5] + struct.pack('>HH', h, w) + d[i + 9:]
def jpeg(im, **kw):
    buf = io.BytesIO(); im.save(buf, 'JPEG', **kw); return buf.getvalue()
noise = Image.frombytes('RGB', (64, 48), bytes((i * 97 + i // 7 * 31) % 256 for i in range(64 * 48 * 3)))
d = jpeg(noise, quality=90)
cut = d.index(b'\xff\xda') + (len(d) - d.index(b'\xff\xda')) // 2
while d[cut - 1] == 0xFF:
    cut -= 1
open('ends_early.jpg', 'wb').write(d[:cut] + b'\xff\xd9')
small = noise.crop((0, 0, 32, 16))
open('ends_early_26000.jpg', 'wb').write(declare(jpeg(small, quality=50), 26000, 26000))
open('ends_early_progressive_30000.jpg', 'wb').write(declare(jpeg(small, quality=50, progressive=True), 30000, 30000))
# A whole progressive picture: libjpeg keeps all its coefficients (128
# bytes a block of 8 x 8) however small it is scaled on load.
Image.new('L', (1024, 1024), 128).save('progressive_1024.jpg', quality=75, progressive=True)
big = Image.new('RGB', (64, 48), (200, 30, 90))
buf = io.BytesIO(); big.save(buf, 'JPEG', quality=90)
open('truncated.jpg', 'wb').write(buf.getvalue()[:len(buf.getvalue()) // 2])

# TIFF
u.save('rgb_lzw.tif', compression='tiff_lzw', dpi=(300, 300))
u.save('rgb_deflate.tif', compression='tiff_adobe_deflate')
with_alpha().save('rgba.tif')
grey().save('grey.tif')
palette(15).save('palette.tif')
u.transpose(STORE[3]).save('orient3.tif', tiffinfo={274: 3})
u.save('ycbcr_jpeg.tif', compression='jpeg', quality=100)
# Turned, in a layout that only libtiff's RGBA reader decodes.
for o in (6, 7):
    u.transpose(STORE[o]).convert('CMYK').save('orient%d_cmyk.tif' % o, tiffinfo={274: o})
u.save('dpcm.tif', tiffinfo={282: 40.0, 283: 40.0, 296: 3})
# Laid out by hand, uncompressed in one strip: layouts Pillow does not
# write. Entries are (tag, type, values); type 3 is SHORT, 4 LONG, 7 bytes.
def tiff(w, h, entries, data):
    entries = sorted(entries + [(256, 4, [w]), (257, 4, [h]), (259, 3, [1]), (273, 4, [0]), (278, 4, [h]),
                                (279, 4, [len(data)])])
    at = 8 + 2 + 12 * len(entries) + 4
    ifd, extra = struct.pack('<H', len(entries)), b''
    for tag, kind, values in entries:
        packed = bytes(values) if kind == 7 else b''.join(struct.pack('<H' if kind == 3 else '<I', v) for v in values)
        if len(packed) > 4:
            ifd += struct.pack('<HHII', tag, kind, len(values), at + len(extra))
            extra += packed
        else:
            ifd += struct.pack('<HHI', tag, kind, len(values)) + packed + b'\0' * (4 - len(packed))
    strip = at + len(extra)
    ifd = ifd.replace(struct.pack('<HHII', 273, 4, 1, 0), struct.pack('<HHII', 273, 4, 1, strip))
    return b'II*\0' + struct.pack('<I', 8) + ifd + b'\0' * 4 + extra + data
# 4-bit palette: two pixels a byte, the first in the high half, rows padded
# to a whole byte; 16-bit colour map entries.
rows = b''
for y in range(H):
    idx = [(y * W + x) % 15 for x in range(W)] + [0]
    rows += bytes(idx[i] << 4 | idx[i + 1] for i in range(0, W, 2))
cmap = [pattern(i % W, i // W)[c] * 257 if i < 15 else 0 for c in range(3) for i in range(16)]
open('palette4.tif', 'wb').write(tiff(W, H, [(258, 3, [4]), (262, 3, [3]), (277, 3, [1]), (320, 3, cmap)], rows))
# Associated alpha: the colours stored multiplied by their alpha.
rgba = bytes(round(v * alpha_of(x, y) / 255) if c < 3 else alpha_of(x, y)
             for y in range(H) for x in range(W) for c, v in enumerate(pattern(x, y) + (0,)))
open('rgba_associated.tif', 'wb').write(tiff(W, H, [(258, 3, [8] * 4), (262, 3, [2]), (277, 3, [4]),
                                                    (338, 3, [1])], rgba))
# 1 bit a pixel, turned: a pattern that shows every mirror and turn.
BITS = [[1, 1, 0, 0, 1], [0, 1, 1, 0, 1], [0, 0, 0, 1, 0]]
bits = Image.new('1', (W, H))
for y in range(H):
    for x in range(W):
        bits.putpixel((x, y), 255 * BITS[y][x])
for o in (2, 6):
    bits.transpose(STORE[o]).save('bits_orient%d.tif' % o, tiffinfo={274: o})
bw = Image.new('1', (W, H))
for y in range(H):
    for x in range(W):
        bw.putpixel((x, y), (x + y) % 2)
bw.save('bilevel_g4.tif', compression='group4')
bw.save('bilevel.png')

# GIF
palette(15).save('palette.gif')
palette(15).save('transparent.gif', transparency=2)
# Pillow interlaces only pictures of 16 pixels each way and more: 16 x 16,
# every pixel its own colour, so that a row out of place shows.
inter = Image.new('P', (16, 16))
inter.putpalette([v for i in range(256) for v in (16 * (i % 16) + 8, 16 * (i // 16) + 8, 255 - 8 * (i % 16 + i // 16))])
for y in range(16):
    for x in range(16):
        inter.putpixel((x, y), 16 * y + x)
inter.save('interlaced.gif', interlace=1)
frames = [palette(15), palette(15).transpose(Image.FLIP_LEFT_RIGHT)]
frames[0].save('animated.gif', save_all=True, append_images=frames[1:], duration=100)

# WebP
u.save('lossless.webp', lossless=True)
with_alpha().save('alpha.webp', lossless=True, exact=True)
u.save('lossy.webp', quality=100)
u.transpose(STORE[8]).save('orient8.webp', lossless=True, exif=exif(8))
anim = [u, u.transpose(Image.FLIP_LEFT_RIGHT)]
anim[0].save('animated.webp', save_all=True, append_images=anim[1:], lossless=True, duration=100)

# An animation whose first frame (3 x 1) lies at (2, 2) on the 5 x 3
# canvas, assembled by hand from Pillow's lossless frames.
def webp_chunk(kind, payload):
    return kind + struct.pack('<I', len(payload)) + payload + b'\0' * (len(payload) & 1)
def vp8l(im):
    buf = io.BytesIO(); im.save(buf, 'WEBP', lossless=True); d = buf.getvalue()
    assert d[12:16] == b'VP8L'
    return d[12:]
def u24(v):
    return struct.pack('<I', v)[:3]
def anmf(x, y, im):
    return webp_chunk(b'ANMF', u24(x // 2) + u24(y // 2) + u24(im.width - 1) + u24(im.height - 1) + u24(100) +
                      b'\0' + vp8l(im))
body = (b'WEBP' + webp_chunk(b'VP8X', b'\x02\0\0\0' + u24(W - 1) + u24(H - 1)) +
        webp_chunk(b'ANIM', struct.pack('<IH', 0xFFFFFFFF, 0)) + anmf(2, 2, u.crop((2, 2, 5, 3))) + anmf(0, 0, u))
open('animated_offset.webp', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)

# Turned a quarter (EXIF orientation 6) and large enough for the load limit
# to tell the picture from the picture and its turned copy: 600 x 400 grey
# shown, stored 400 x 600, in each kind that carries an orientation.
turn = Image.new('L', (400, 600), 90)
turn.save('turn6.png', exif=exif(6))
turn.save('turn6.jpg', quality=75, exif=exif(6))
turn.save('turn6.tif', compression='tiff_adobe_deflate', tiffinfo={274: 6})
turn.convert('RGB').save('turn6.webp', lossless=True, exif=exif(6))

# The tools' test: the 2 x 1 picture (blue, red) at 72 dpi of its BMP, in
# each lossless kind.
br = Image.new('RGB', (2, 1))
br.putpixel((0, 0), (0, 0, 255))
br.putpixel((1, 0), (255, 0, 0))
br.save('blue_red.png', dpi=(72, 72))
br.save('blue_red.tif', dpi=(72, 72))
br.save('blue_red.webp', lossless=True, exif=exif(dpi=72))
br.save('blue_red.gif')

# Pictures that must print as they look.
# Alpha in layouts only libtiff's RGBA reader decodes (tiles, separate
# planes): the same straight alpha as rgba.tif, which libtiff would
# premultiply.
import subprocess
subprocess.run(['tiffcp', '-t', '-w', '16', '-l', '16', 'rgba.tif', 'rgba_tiled.tif'], check=True)
subprocess.run(['tiffcp', '-p', 'separate', 'rgba.tif', 'rgba_planar.tif'], check=True)
# 16-bit grey whose two bytes differ: the high byte is the pattern's grey.
open('grey16_bytes.png', 'wb').write(png(W, H, 16, 0, [b''.join(struct.pack('>H', pattern(x, y)[0] * 256 + 255 - pattern(x, y)[0])
                                                              for x in range(W)) for y in range(H)]))
def srgb_profile():
    return ImageCms.createProfile('sRGB')
# Grey on a gamma 1.8 curve: the stored greys are darker in sRGB.
grey_icc = profile(b'mntrGRAYXYZ ', [(b'desc', desc('test grey 1.8')), (b'wtpt', xyz(0.9642, 1.0, 0.8249)),
                                                (b'kTRC', curv(1.8))])
g = grey()
ImageCms.profileToProfile(g, ImageCms.ImageCmsProfile(io.BytesIO(grey_icc)), srgb_profile(), outputMode='RGB',
                          renderingIntent=ImageCms.Intent.PERCEPTUAL).save('grey_icc_expected.ppm')
g.save('grey_icc.png', icc_profile=grey_icc)
g.save('grey_icc.jpg', quality=100, icc_profile=grey_icc)
g.save('grey_icc.tif', tiffinfo={34675: grey_icc})
# The CMYK printer profile of cmyk_icc.jpg in a TIFF: the same colours.
u.convert('CMYK').save('cmyk_icc.tif', tiffinfo={34675: cmyk_icc})
# 16-bit dark colours in a linear wide-gamut space: cut to 8 bits first they
# would all be near black. The expected picture is tificc's, at 16 bits.
linear_icc = profile(b'mntrRGB XYZ ', [(b'desc', desc('test linear wide gamut')),
                                                 (b'wtpt', xyz(0.9642, 1.0, 0.8249)),
                                                 (b'rXYZ', xyz(0.7977, 0.2880, 0.0)), (b'gXYZ', xyz(0.1352, 0.7119, 0.0)),
                                                 (b'bXYZ', xyz(0.0313, 0.0001, 0.8249)), (b'rTRC', curv(1.0)),
                                                 (b'gTRC', curv(1.0)), (b'bTRC', curv(1.0))])
def dark16(x, y):
    return [c * 9 + 5 for c in pattern(x, y)]
rows16 = [b''.join(struct.pack('>HHH', *dark16(x, y)) for x in range(W)) for y in range(H)]
open('rgb16_linear_icc.png', 'wb').write(png(W, H, 16, 2, rows16,
                                              chunks=png_chunk(b'iCCP', b'linear\0\0' + zlib.compress(linear_icc))))
# The TIFF by hand, as Pillow writes no 16-bit colour: one strip, little-endian.
def tiff16(path, rows, icc):
    data = b''.join(struct.pack('<' + 'H' * (len(r) // 2), *struct.unpack('>' + 'H' * (len(r) // 2), r)) for r in rows)
    entries = [(256, 3, 1, W), (257, 3, 1, H), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2), (273, 4, 1, None),
               (277, 3, 1, 3), (278, 3, 1, H), (279, 4, 1, len(data)), (284, 3, 1, 1), (34675, 7, len(icc), None)]
    ifd_at = 8
    extra_at = ifd_at + 2 + 12 * len(entries) + 4
    bps_at, icc_at = extra_at, extra_at + 6
    data_at = icc_at + len(icc) + (len(icc) % 2)
    ifd = struct.pack('<H', len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bps_at
        elif tag == 273:
            value = data_at
        elif tag == 34675:
            value = icc_at
        ifd += struct.pack('<HHI', tag, kind, count) + (struct.pack('<HH', value, 0) if kind == 3 and count == 1
                                                         else struct.pack('<I', value))
    ifd += struct.pack('<I', 0)
    out = b'II*\0' + struct.pack('<I', ifd_at) + ifd + struct.pack('<HHH', 16, 16, 16) + icc + b'\0' * (len(icc) % 2) + data
    open(path, 'wb').write(out)
tiff16('rgb16_linear_icc.tif', rows16, linear_icc)
subprocess.run(['tificc', '-t0', '-w16', 'rgb16_linear_icc.tif', 'rgb16_linear_icc_tificc.tif'], check=True)
Image.open('rgb16_linear_icc_tificc.tif').convert('RGB').save('rgb16_linear_icc_expected.ppm')
import os
os.remove('rgb16_linear_icc_tificc.tif')
# Resolutions: 40 dots per centimetre in a JFIF header (101.6 dpi), and an
# aspect without a unit (2:1, pixels twice as tall as wide) in JFIF and PNG.
def jfif_density(data, unit, x, y):
    at = data.index(b'JFIF\0') + 7
    return data[:at] + struct.pack('>BHH', unit, x, y) + data[at + 5:]
buf = io.BytesIO(); u.save(buf, 'JPEG', quality=100, subsampling=0, dpi=(72, 72))
open('dpcm40.jpg', 'wb').write(jfif_density(buf.getvalue(), 2, 40, 40))
open('ratio2to1.jpg', 'wb').write(jfif_density(buf.getvalue(), 0, 2, 1))
open('ratio2to1.png', 'wb').write(png(W, H, 8, 2, [bytes(c for x in range(W) for c in pattern(x, y)) for y in range(H)],
                                        chunks=png_chunk(b'pHYs', struct.pack('>IIB', 2, 1, 0))))
# A phone's EXIF kept by ImageMagick in a PNG text chunk, orientation 6.
from PIL import PngImagePlugin
block = exif(6)  # with its "Exif\0\0" prefix, as ImageMagick keeps it
hexed = block.hex()
text = '\nexif\n%8d\n' % len(block) + '\n'.join(hexed[i:i + 72] for i in range(0, len(hexed), 72)) + '\n'
info = PngImagePlugin.PngInfo(); info.add_text('Raw profile type exif', text, zip=True)
u.transpose(STORE[6]).save('orient6_rawexif.png', pnginfo=info)
# Associated (premultiplied) alpha, stripped and tiled: both layouts must
# give the same straight colours. Pillow writes only unassociated alpha, so
# the ExtraSamples value is patched.
def premultiplied():
    im = with_alpha()
    return Image.frombytes(
        'RGBA', im.size, bytes(v for px in im.getdata() for v in [round(c * px[3] / 255) for c in px[:3]] + [px[3]]))
buf = io.BytesIO(); premultiplied().save(buf, 'TIFF')
tif = bytearray(buf.getvalue())
ifd, = struct.unpack('<I', tif[4:8])
count, = struct.unpack('<H', tif[ifd:ifd + 2])
for i in range(count):
    at = ifd + 2 + 12 * i
    if struct.unpack('<H', tif[at:at + 2])[0] == 338:
        tif[at + 8:at + 10] = struct.pack('<H', 1)
open('premultiplied.tif', 'wb').write(tif)
subprocess.run(['tiffcp', '-t', '-w', '16', '-l', '16', 'premultiplied.tif', 'premultiplied_tiled.tif'], check=True)

# Profiles with alpha and with 16-bit samples, in each layout that reads
# them its own way: the same colours as without (the expected pictures
# above), alpha as the pattern's (or the tRNS key's pixel, 2,0).
la = bytes(v for y in range(H) for x in range(W) for v in (pattern(x, y)[0], alpha_of(x, y)))
open('grey_alpha_icc.tif', 'wb').write(tiff(W, H, [(258, 3, [8, 8]), (262, 3, [1]), (277, 3, [2]), (338, 3, [2]),
                                                   (34675, 7, grey_icc)], la))
cmyk = u.convert('CMYK')
cmyka = bytes(v for y in range(H) for x in range(W) for v in cmyk.getpixel((x, y)) + (alpha_of(x, y),))
open('cmyk_alpha_icc.tif', 'wb').write(tiff(W, H, [(258, 3, [8] * 5), (262, 3, [5]), (277, 3, [5]), (338, 3, [2]),
                                                   (34675, 7, cmyk_icc)], cmyka))
open('grey16_icc.tif', 'wb').write(tiff(W, H, [(258, 3, [16]), (262, 3, [1]), (277, 3, [1]), (34675, 7, grey_icc)],
                                        b''.join(struct.pack('<H', pattern(x, y)[0] * 257)
                                                 for y in range(H) for x in range(W))))
iccp = lambda prof: png_chunk(b'iCCP', b'test\0\0' + zlib.compress(prof))
# Two bytes that differ: the high one is the grey.
open('grey16_bytes_icc.png', 'wb').write(png(W, H, 16, 0, [b''.join(struct.pack('>H', pattern(x, y)[0] * 256 + 255 - pattern(x, y)[0])
                                                                   for x in range(W)) for y in range(H)],
                                             chunks=iccp(grey_icc)))
open('rgba16_icc.png', 'wb').write(png(W, H, 16, 6, [b''.join(struct.pack('>HHHH', *[c * 257 for c in pattern(x, y)],
                                                                          alpha_of(x, y) * 256 + 255 - alpha_of(x, y))
                                                              for x in range(W)) for y in range(H)], chunks=iccp(icc)))
open('rgb16_trns_icc.png', 'wb').write(png(W, H, 16, 2, [b''.join(struct.pack('>HHH', *[c * 257 for c in pattern(x, y)])
                                                                  for x in range(W)) for y in range(H)],
                                           chunks=iccp(icc) + png_chunk(b'tRNS', struct.pack('>HHH', *[c * 257 for c in pattern(2, 0)]))))
# sRGB's primaries on a plain gamma 2.0 curve: within 10 levels of sRGB,
# which is not sRGB.
near_srgb = profile(b'mntrRGB XYZ ', [(b'desc', desc('test near sRGB')), (b'wtpt', xyz(0.9642, 1.0, 0.8249)),
                                      (b'rXYZ', xyz(0.4361, 0.2225, 0.0139)), (b'gXYZ', xyz(0.3851, 0.7169, 0.0971)),
                                      (b'bXYZ', xyz(0.1431, 0.0606, 0.7141)), (b'rTRC', curv(2.0)),
                                      (b'gTRC', curv(2.0)), (b'bTRC', curv(2.0))])
ImageCms.profileToProfile(u, ImageCms.ImageCmsProfile(io.BytesIO(near_srgb)), ImageCms.createProfile('sRGB'),
                          renderingIntent=ImageCms.Intent.PERCEPTUAL).save('near_srgb_icc_expected.ppm')
u.save('near_srgb_icc.png', icc_profile=near_srgb)
# Turned, tiled and in separate planes: libtiff's RGBA reader, which must
# not turn them as well.
u.transpose(STORE[6]).save('orient6_strips.tif', tiffinfo={274: 6})
# LZW: libtiff 4.5 refuses uncompressed tiles of other than a multiple of
# 1024 bytes from a file it does not map, as ours.
subprocess.run(['tiffcp', '-c', 'lzw', '-t', '-w', '16', '-l', '16', 'orient6_strips.tif', 'orient6_tiled.tif'],
               check=True)
os.remove('orient6_strips.tif')
subprocess.run(['tiffcp', '-p', 'separate', 'orient3.tif', 'orient3_planar.tif'], check=True)
# A photograph's fine detail, 400 x 300, for a page that a JPEG decoded at
# half its size would still fill: every colour edge shows a decode's scale.
detail = Image.new('RGB', (400, 300))
detail.putdata([(x * 255 // 399, y * 255 // 299, 255 * ((x // 25 + y // 25) % 2)) for y in range(300) for x in range(400)])
detail.save('detail_400x300.jpg', quality=85)
# A smooth picture of 203 x 150 shown (stored turned a quarter, with a
# profile and 150 dpi in EXIF), for a stand-in decoded at a reduced scale:
# its uneven size does not divide by the scales, and its colours vary
# slowly enough that a reduced decode shows the same picture.
smooth = Image.new('RGB', (203, 150))
smooth.putdata([(40 + x, 60 + y, 200 - (x + y) // 3) for y in range(150) for x in range(203)])
smooth.transpose(STORE[6]).save('standin_orient6_icc.jpg', quality=90, exif=exif(6, dpi=150), icc_profile=icc,
                                dpi=(0, 0))
smooth.transpose(STORE[6]).save('standin_orient6_icc.webp', quality=90, exif=exif(6, dpi=150), icc_profile=icc)
# When a picture was taken (EXIF DateTimeOriginal), as JPEG, PNG and WebP
# keep it, the last two turned a quarter as well.
taken = Image.new('RGB', (6, 4), (90, 140, 200))
taken.save('taken.jpg', quality=90, exif=exif(taken='2024:07:14 09:30:05'))
taken.transpose(STORE[6]).save('taken.png', exif=exif(6, taken='2024:07:14 09:30:05'))
taken.transpose(STORE[6]).save('taken.webp', lossless=True, exif=exif(6, taken='2024:07:14 09:30:05'))
