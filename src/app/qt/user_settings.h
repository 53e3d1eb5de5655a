// The user's choices kept between runs (folder, list, window sizes, the
// print dialog's values), in an INI file in the XDG config folder:
// $XDG_CONFIG_HOME/quennet-bitmaps/settings.ini. Only the windows read it;
// the command-line tools keep their own defaults.
//
// A file that cannot be read, or that is not an INI file, is set aside
// beside itself (".damaged") with one line on standard error, and the run
// starts from the defaults. A value of the wrong kind or outside its range
// reads as its default: a damaged entry never becomes a wrong value.
#pragma once

#include <QSettings>
#include <QSize>
#include <QString>

#include <memory>

namespace ie {

// Where the file is for the environment as it is now.
QString UserSettingsPath();

class TUserSettings {
 public:
  // Opens the file, setting a damaged one aside first.
  TUserSettings();
  ~TUserSettings();
  TUserSettings(const TUserSettings&) = delete;
  TUserSettings& operator=(const TUserSettings&) = delete;

  // A number within [low, high]; otherwise `fallback`.
  double Number(const QString& key, double fallback, double low, double high) const;
  // An index within [0, count); otherwise `fallback`.
  int Choice(const QString& key, int fallback, int count) const;
  bool Flag(const QString& key, bool fallback) const;
  QString Text(const QString& key, const QString& fallback = QString()) const;
  // A size of at least `least` and at most 16384 pixels a side; else invalid.
  QSize Size(const QString& key, QSize least) const;
  bool Has(const QString& key) const;

  void SetNumber(const QString& key, double value);
  void SetChoice(const QString& key, int value);
  void SetFlag(const QString& key, bool value);
  void SetText(const QString& key, const QString& value);
  void SetSize(const QString& key, QSize value);

  // Writes what was set; false (said on standard error once) when it cannot.
  bool Save();

 private:
  std::unique_ptr<QSettings> fStore;
};

}  // namespace ie
