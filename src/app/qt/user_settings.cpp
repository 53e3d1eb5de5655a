/*
 * Keeps the user's settings in one INI file through QSettings. The constructor checks the file
 * before QSettings reads it and renames a damaged one aside, so a fresh store starts from the
 * defaults. Each getter reads the stored text and parses it itself, returning the fallback for a
 * missing store, a missing key or a bad value. Each setter writes text and does nothing without a
 * store.
 */
#include "app/qt/user_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cmath>
#include <cstdio>

namespace ie {
namespace {

// What makes a file no INI file of ours, before Qt's reader, which accepts
// nearly anything, reads it.
bool LooksDamaged(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  const QByteArray bytes = file.readAll();
  // A read error or a NUL byte counts as damage; the rest of the bytes must also decode as UTF-8
  // without error.
  if (file.error() != QFileDevice::NoError || bytes.contains('\0')) return true;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  return utf8.hasError();
}

void Say(const QString& line) { std::fprintf(stderr, "quennet-bitmaps: %s\n", qPrintable(line)); }

}  // namespace

QString UserSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/quennet-bitmaps/settings.ini");
}

TUserSettings::TUserSettings() {
  const QString path = UserSettingsPath();
  // A missing file is not damage: the store opens empty and the defaults apply.
  bool damaged = QFileInfo::exists(path) && LooksDamaged(path);
  if (!damaged) {
    fStore = std::make_unique<QSettings>(path, QSettings::IniFormat);
    damaged = fStore->status() != QSettings::NoError;
    if (!damaged) return;
    fStore.reset();
  }
  const QString aside = path + QStringLiteral(".damaged");
  // QFile::rename does not replace an existing file, so an older .damaged copy is removed first.
  QFile::remove(aside);
  // When the rename fails, fStore stays null: getters give their fallbacks, setters do nothing and
  // Save returns false, so the damaged file is never written over.
  if (QFile::rename(path, aside)) {
    Say(QStringLiteral("the settings file %1 could not be read; it is set aside as %2, and the defaults apply")
            .arg(path, aside));
    fStore = std::make_unique<QSettings>(path, QSettings::IniFormat);
  } else {
    // Left where it is, and nothing is written over it.
    Say(QStringLiteral("the settings file %1 could not be read; the defaults apply").arg(path));
  }
}

TUserSettings::~TUserSettings() = default;

bool TUserSettings::Has(const QString& key) const { return fStore && fStore->contains(key); }

double TUserSettings::Number(const QString& key, double fallback, double low, double high) const {
  if (!Has(key)) return fallback;
  bool ok = false;
  const double v = fStore->value(key).toString().toDouble(&ok);
  // NaN, infinity and values outside the bounds fall back: with low 0 and high 1, "1.5" gives the
  // fallback.
  return ok && std::isfinite(v) && v >= low && v <= high ? v : fallback;
}

int TUserSettings::Choice(const QString& key, int fallback, int count) const {
  if (!Has(key)) return fallback;
  bool ok = false;
  const int v = fStore->value(key).toString().toInt(&ok);
  // With count 3, "2" is kept, while "3" and "-1" give the fallback.
  return ok && v >= 0 && v < count ? v : fallback;
}

bool TUserSettings::Flag(const QString& key, bool fallback) const {
  if (!Has(key)) return fallback;
  const QString v = fStore->value(key).toString();
  // Only the exact words that SetFlag writes count; "1" or "True" gives the fallback.
  if (v == QLatin1String("true")) return true;
  if (v == QLatin1String("false")) return false;
  return fallback;
}

QString TUserSettings::Text(const QString& key, const QString& fallback) const {
  return Has(key) ? fStore->value(key).toString() : fallback;
}

QSize TUserSettings::Size(const QString& key, QSize least) const {
  const QStringList parts = Text(key).split(QLatin1Char('x'));
  // "800x600" splits into two parts; a missing key reads as empty text, which is one part, and so
  // gives an invalid size.
  if (parts.size() != 2) return {};
  bool okW = false, okH = false;
  const QSize s(parts[0].toInt(&okW), parts[1].toInt(&okH));
  constexpr int kMost = 16384;
  if (!okW || !okH || s.width() < least.width() || s.height() < least.height() ||
      s.width() > kMost || s.height() > kMost)
    return {};
  return s;
}

void TUserSettings::SetNumber(const QString& key, double value) {
  // Written with ten significant digits; a non-finite value is not written, so the stored entry is
  // kept.
  if (fStore && std::isfinite(value)) fStore->setValue(key, QString::number(value, 'g', 10));
}

void TUserSettings::SetChoice(const QString& key, int value) {
  if (fStore) fStore->setValue(key, QString::number(value));
}

void TUserSettings::SetFlag(const QString& key, bool value) {
  if (fStore) fStore->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void TUserSettings::SetText(const QString& key, const QString& value) {
  if (fStore) fStore->setValue(key, value);
}

void TUserSettings::SetSize(const QString& key, QSize value) {
  if (fStore && value.isValid())
    fStore->setValue(key, QStringLiteral("%1x%2").arg(value.width()).arg(value.height()));
}

bool TUserSettings::Save() {
  if (!fStore) return false;
  fStore->sync();
  if (fStore->status() == QSettings::NoError) return true;
  // Static, so the failure is reported once per process across all instances, while every failing
  // call still returns false.
  static bool said = false;
  if (!said) Say(QStringLiteral("the settings could not be written to %1").arg(fStore->fileName()));
  said = true;
  return false;
}

}  // namespace ie
