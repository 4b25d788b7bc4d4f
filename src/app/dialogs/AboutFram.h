// The about box: mascot, product name, slogan and version, the maker's web
// address and the rights line.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The version shown after "版本：".
inline constexpr const char* AboutVersionText = "1.0";
// Setting (MainSetting) holding the maker's web address, and its default.
inline constexpr const char* MakerWebSiteKey = "MakerWebSite";

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* owner, const QString& languagePath = QString());

  // The maker's address (setting MakerWebSite, or the default).
  static QString MakerWebSite();

  QLabel* Label1 = nullptr;
  QLabel* AboutImage = nullptr;
  QLabel* CaptionLabel = nullptr;
  QLabel* SubTitleLabel = nullptr;
  QLabel* VerLabel = nullptr;
  QLabel* AppImage = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* WebLabel = nullptr;
  QLabel* CopyRLabel = nullptr;
  QPushButton* CloseBtn = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void ApplyLanguage();
  void WebLabelClick();
  void PaintWebLabel(const char* color);
};

// Opens the about box modally over owner.
void ShowAboutBox(QWidget* owner);
