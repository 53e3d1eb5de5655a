// The benchmarks' large pictures, written once by Pillow (Debian's
// python3-pil) into $TMPDIR/quennet-bench-pictures and kept there for later
// runs, and the running of a Python script.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ie::bench {

namespace fs = std::filesystem;

// Pillow writes the pictures: a photo-like one (smooth shapes, gradients
// and fine noise) in each kind, a flat screenshot-like PNG, and a GIF.
inline const char* const kMakePictures = R"PY(
import os, sys
from PIL import Image, ImageDraw, ImageFilter
out = sys.argv[1]
W, H = 6000, 4000
def photo(w, h):
    g = Image.linear_gradient('L').resize((w, h))
    r = g.transpose(Image.ROTATE_90).resize((w, h))
    n = Image.effect_noise((w // 4, h // 4), 60).resize((w, h), Image.BICUBIC)
    im = Image.merge('RGB', (g, r, n))
    d = ImageDraw.Draw(im)
    for i in range(40):
        x, y = (i * 7919) % w, (i * 104729) % h
        d.ellipse((x, y, x + w // 6, y + h // 6), fill=((i * 37) % 256, (i * 91) % 256, (i * 53) % 256))
    im = im.filter(ImageFilter.GaussianBlur(3))
    # Texture at several scales, as foliage or fabric gives, and grain.
    for scale, weight in ((64, 0.25), (16, 0.2), (4, 0.15)):
        t = [Image.effect_noise((w // scale + 1, h // scale + 1), 80).resize((w, h), Image.BICUBIC) for _ in range(3)]
        im = Image.blend(im, Image.merge('RGB', t), weight)
    grain = Image.merge('RGB', [Image.effect_noise((w, h), 30) for _ in range(3)])
    return Image.blend(im, grain, 0.18)
def screen(w, h):
    im = Image.new('RGB', (w, h), (246, 246, 246))
    d = ImageDraw.Draw(im)
    for i in range(0, h, 40):
        d.rectangle((20, i + 8, 20 + (i * 13) % (w - 40), i + 24), fill=((i * 3) % 200, 90, 160))
    d.rectangle((0, 0, w, 60), fill=(40, 60, 120))
    return im
def save(name, fn):
    path = os.path.join(out, name)
    if not os.path.exists(path):
        fn(path + '.part')
        os.rename(path + '.part', path)
p = None
def get():
    global p
    if p is None:
        p = photo(W, H)
    return p
save('photo.jpg', lambda f: get().save(f, 'JPEG', quality=90, subsampling=2))
save('photo.png', lambda f: get().save(f, 'PNG'))
save('screen.png', lambda f: screen(W, H).save(f, 'PNG'))
save('photo_lzw.tif', lambda f: get().save(f, 'TIFF', compression='tiff_lzw'))
save('photo_deflate.tif', lambda f: get().save(f, 'TIFF', compression='tiff_adobe_deflate'))
save('photo_lossy.webp', lambda f: get().save(f, 'WEBP', quality=90))
save('photo_lossless.webp', lambda f: get().save(f, 'WEBP', lossless=True, quality=0, method=0))
save('photo.gif', lambda f: get().resize((2000, 2000)).quantize(256).save(f, 'GIF'))
save('photo_100mp.jpg', lambda f: photo(12240, 8160).save(f, 'JPEG', quality=90, subsampling=2))
)PY";

// The directory name is fixed, so a later run finds the pictures an earlier one wrote. The script
// skips any file already there, so only missing pictures are made again. TMPDIR is used only when
// it is set and non-empty; otherwise /tmp is used. This function does not create the directory.
inline std::string PicturesDir() {
  const char* tmp = std::getenv("TMPDIR");
  return (fs::path(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") / "quennet-bench-pictures").string();
}

// Returns only what the script writes to standard output, since standard error is not captured.
// The result is empty when popen fails.
inline std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
  // The process id in the name keeps benchmark processes running at the same time from overwriting
  // each other's script.
  const fs::path file = fs::temp_directory_path() / ("quennet-bench-" + std::to_string(::getpid()) + ".py");
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before Python opens it.
  std::ofstream(file) << script;
  std::string cmd = "/usr/bin/python3 '" + file.string() + "'";
  // Each argument is wrapped in single quotes, so a path containing spaces reaches the script as
  // one argument.
  for (const auto& a : args) cmd += " '" + a + "'";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    // fgets stops after 255 bytes or at a newline. Longer lines arrive in several chunks and are
    // joined back together unchanged.
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
  }
  // pclose has already waited for Python to exit, so the script is never removed while it is still
  // running.
  fs::remove(file);
  return out;
}

}  // namespace ie::bench
