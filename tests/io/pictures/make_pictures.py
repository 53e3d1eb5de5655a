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

def exif(orientation=None, dpi=None):
    e = Image.Exif()
    if orientation:
        e[0x0112] = orientation
    if dpi:
        e[0x011A] = dpi
        e[0x011B] = dpi
        e[0x0128] = 2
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
table, body = b'', b''
at = 128 + 4 + 12 * len(tags)
for sig, data in tags:
    data += b'\0' * (-len(data) % 4)
    table += sig + struct.pack('>II', at + len(body), len(data))
    body += data
size = at + len(body)
icc = (struct.pack('>I', size) + b'\0' * 4 + struct.pack('>I', 0x02100000) + b'mntrRGB XYZ ' + b'\0' * 12 +
       b'acsp' + b'\0' * 28 + s15(0.9642) + s15(1.0) + s15(0.8249) + b'\0' * 48)
icc += struct.pack('>I', len(tags)) + table + body
assert len(icc) == size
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
bw = Image.new('1', (W, H))
for y in range(H):
    for x in range(W):
        bw.putpixel((x, y), (x + y) % 2)
bw.save('bilevel_g4.tif', compression='group4')
bw.save('bilevel.png')

# GIF
palette(15).save('palette.gif')
palette(15).save('transparent.gif', transparency=2)
palette(15).save('interlaced.gif', interlace=1)
frames = [palette(15), palette(15).transpose(Image.FLIP_LEFT_RIGHT)]
frames[0].save('animated.gif', save_all=True, append_images=frames[1:], duration=100)

# WebP
u.save('lossless.webp', lossless=True)
with_alpha().save('alpha.webp', lossless=True, exact=True)
u.save('lossy.webp', quality=100)
u.transpose(STORE[8]).save('orient8.webp', lossless=True, exif=exif(8))
anim = [u, u.transpose(Image.FLIP_LEFT_RIGHT)]
anim[0].save('animated.webp', save_all=True, append_images=anim[1:], lossless=True, duration=100)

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
# Profiles built the same way as the RGB one above.
def profile(cls, space, pcs, tags):
    table, body = b'', b''
    at = 128 + 4 + 12 * len(tags)
    for sig, data in tags:
        data += b'\0' * (-len(data) % 4)
        table += sig + struct.pack('>II', at + len(body), len(data))
        body += data
    size = at + len(body)
    head = (struct.pack('>I', size) + b'\0' * 4 + struct.pack('>I', 0x02100000) + cls + space + pcs + b'\0' * 12 +
            b'acsp' + b'\0' * 28 + s15(0.9642) + s15(1.0) + s15(0.8249) + b'\0' * 48)
    return head + struct.pack('>I', len(tags)) + table + body
def srgb_profile():
    return ImageCms.createProfile('sRGB')
# Grey on a gamma 1.8 curve: the stored greys are darker in sRGB.
grey_icc = profile(b'mntr', b'GRAY', b'XYZ ', [(b'desc', desc('test grey 1.8')), (b'wtpt', xyz(0.9642, 1.0, 0.8249)),
                                                (b'kTRC', curv(1.8))])
g = grey()
ImageCms.profileToProfile(g, ImageCms.ImageCmsProfile(io.BytesIO(grey_icc)), srgb_profile(), outputMode='RGB',
                          renderingIntent=ImageCms.Intent.PERCEPTUAL).save('grey_icc_expected.ppm')
g.save('grey_icc.png', icc_profile=grey_icc)
g.save('grey_icc.jpg', quality=100, icc_profile=grey_icc)
g.save('grey_icc.tif', tiffinfo={34675: grey_icc})
# CMYK through a printer profile whose inks are far from the naive formula:
# a 2-point table per ink (mft2), from the inks' reflectances.
def cmyk_icc():
    paper = (0.9, 0.9, 0.85)
    inks = [(0.15, 0.6, 0.9), (0.8, 0.15, 0.5), (0.95, 0.85, 0.1), (0.05, 0.05, 0.06)]
    clut = b''
    for c in (0, 1):
        for m in (0, 1):
            for y in (0, 1):
                for k in (0, 1):
                    rgb = list(paper)
                    for on, ink in zip((c, m, y, k), inks):
                        if on:
                            rgb = [a * b for a, b in zip(rgb, ink)]
                    X = 0.4360747 * rgb[0] + 0.3850649 * rgb[1] + 0.1430804 * rgb[2]
                    Y = 0.2225045 * rgb[0] + 0.7168786 * rgb[1] + 0.0606169 * rgb[2]
                    Z = 0.0139322 * rgb[0] + 0.0971045 * rgb[1] + 0.7141733 * rgb[2]
                    clut += b''.join(struct.pack('>H', min(65535, round(v * 32768))) for v in (X, Y, Z))
    ident = s15(1) + s15(0) + s15(0) + s15(0) + s15(1) + s15(0) + s15(0) + s15(0) + s15(1)
    ramp = struct.pack('>HH', 0, 65535)
    mft2 = b'mft2' + b'\0' * 4 + bytes([4, 3, 2, 0]) + ident + struct.pack('>HH', 2, 2) + ramp * 4 + clut + ramp * 3
    return profile(b'prtr', b'CMYK', b'XYZ ', [(b'desc', desc('test inks')), (b'wtpt', xyz(0.9642, 1.0, 0.8249)),
                                               (b'A2B0', mft2)])
cmyk_profile = cmyk_icc()
cm = u.convert('CMYK')
ImageCms.profileToProfile(cm, ImageCms.ImageCmsProfile(io.BytesIO(cmyk_profile)), srgb_profile(), outputMode='RGB',
                          renderingIntent=ImageCms.Intent.PERCEPTUAL).save('cmyk_icc_expected.ppm')
cm.save('cmyk_icc.tif', tiffinfo={34675: cmyk_profile})
# 16-bit dark colours in a linear wide-gamut space: cut to 8 bits first they
# would all be near black. The expected picture is tificc's, at 16 bits.
linear_icc = profile(b'mntr', b'RGB ', b'XYZ ', [(b'desc', desc('test linear wide gamut')),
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
open('aspect2to1.jpg', 'wb').write(jfif_density(buf.getvalue(), 0, 2, 1))
open('aspect2to1.png', 'wb').write(png(W, H, 8, 2, [bytes(c for x in range(W) for c in pattern(x, y)) for y in range(H)],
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
