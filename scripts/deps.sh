#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build and the tests need,
# when any of them is missing. Runs as root, or through sudo.
set -euo pipefail
pkgs=(build-essential cmake ninja-build clang-14 libclang-rt-14-dev
      qt6-base-dev libgl-dev libcups2-dev libgtest-dev libbenchmark-dev libstb-dev
      xvfb xauth xdotool weston qt6-wayland desktop-file-utils lintian man-db groff-base
      bash-completion
      cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils img2pdf qt6-translations-l10n
      cups-ipp-utils cups-filters avahi-daemon dbus python3
      pkg-config libspng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libwebp-dev liblcms2-dev
      libpng-dev libturbojpeg0-dev python3-pil qt6-image-formats-plugins libqpdf-dev zlib1g-dev ghostscript
      libx11-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
