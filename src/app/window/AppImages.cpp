/*
 * Supplies the window's icons from the desktop icon theme, with a Qt style icon as the fallback,
 * and draws the feed, arrow and splash pictures itself. Callers pick a picture by index or by
 * button name, and the lookups end in Theme, FeedIcon, Overlay or Arrow. Channel pictures are
 * cached for the whole run, so InitTheme has to come before the first of them is requested, or
 * icons from the earlier theme would stay.
 */
#include "app/window/AppImages.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "core/settings/Language.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void InitAppResources() { Q_INIT_RESOURCE(app); }

namespace AppImages {
namespace {
QIcon Std(QStyle::StandardPixmap sp) { return QApplication::style()->standardIcon(sp); }

QIcon Theme(const char* name, QStyle::StandardPixmap fallback) {
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
  return icon.isNull() ? Std(fallback) : icon;
}

// The feed picture: an orange rounded square with the broadcast arcs.
QPixmap FeedPixmap(int size, const QColor& base) {
  QPixmap pm(size, size);
  // A new pixmap has undefined content, so it must be cleared before the rounded corners are drawn
  // over it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, size, size);
  g.setColorAt(0, base.lighter(125));
  g.setColorAt(1, base.darker(115));
  p.setBrush(g);
  p.setPen(Qt::NoPen);
  qreal r = size * 0.2;
  p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), r, r);
  p.setBrush(Qt::white);
  // The picture is laid out on a 16 x 16 grid and u is one grid unit. At size 32, u is 2, so the
  // dot sits at (9, 23) with a radius of 3.2.
  qreal u = size / 16.0;
  p.drawEllipse(QPointF(4.5 * u, 11.5 * u), 1.6 * u, 1.6 * u);
  QPen pen(Qt::white, 1.9 * u, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Both arcs share the dot's centre: -3 + 15 / 2 = 4.5 and 4 + 15 / 2 = 11.5, and the second
  // rectangle gives the same point with a radius of 12. Angles count in sixteenths of a degree, so
  // 90 * 16 is the quarter circle from three o'clock up to twelve.
  p.drawArc(QRectF(-3.0 * u, 4.0 * u, 15 * u, 15 * u), 0, 90 * 16);
  p.drawArc(QRectF(-7.5 * u, -0.5 * u, 24 * u, 24 * u), 0, 90 * 16);
  return pm;
}

QIcon FeedIcon(const QColor& base) {
  QIcon icon;
  // Each size is drawn anew instead of scaled, which keeps the arcs sharp.
  for (int s : {16, 24, 32, 48}) icon.addPixmap(FeedPixmap(s, base));
  return icon;
}

QIcon Overlay(const QIcon& under, const QColor& dot) {
  QIcon icon;
  for (int s : {16, 24, 32}) {
    // Paints on a pixmap taken from the icon, so the icon passed in is not changed.
    QPixmap pm = under.pixmap(s, s);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, s / 16.0));
    p.setBrush(dot);
    qreal d = s * 0.5;
    // The dot fills the lower right quarter. At size 16 it is 8 wide and spans 7.5 to 15.5, which
    // leaves half a pixel to the edge.
    p.drawEllipse(QRectF(s - d - 0.5, s - d - 0.5, d, d));
    icon.addPixmap(pm);
  }
  return icon;
}

// The first flag means left when horizontal is true and up otherwise; false gives right or down.
QIcon Arrow(bool pointsLeftOrUp, bool horizontal) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 100, 120));
  QPolygonF tri;
  if (horizontal)
    tri = pointsLeftOrUp ? QPolygonF({QPointF(8, 2), QPointF(3, 6), QPointF(8, 10)})
                         : QPolygonF({QPointF(4, 2), QPointF(9, 6), QPointF(4, 10)});
  else
    tri = pointsLeftOrUp ? QPolygonF({QPointF(2, 8), QPointF(6, 3), QPointF(10, 8)})
                         : QPolygonF({QPointF(2, 4), QPointF(6, 9), QPointF(10, 4)});
  p.drawPolygon(tri);
  return QIcon(pm);
}
}  // namespace

void InitTheme() {
  // The static initialiser registers the resources on the first call only. The theme search below
  // runs on every call.
  static bool resources = (InitAppResources(), true);
  Q_UNUSED(resources);
  // A theme that can supply "folder" counts as usable and is kept. Adwaita is set only when its
  // directory is found in a search path; failing that, Theme falls back to the style's icons.
  if (!QIcon::fromTheme("folder").isNull()) return;
  for (const QString& dir : QIcon::themeSearchPaths())
    if (QDir(dir + "/Adwaita").exists()) {
      QIcon::setThemeName("Adwaita");
      return;
    }
}

QIcon AppIcon() {
  QIcon icon(":/pelinor/pelinor.svg");
  return icon.isNull() ? FeedIcon(QColor(0xf2, 0x8c, 0x28)) : icon;
}

QIcon ChannelImage(int index) {
  // The cache has no lock and holds GUI pictures, so it belongs to the GUI thread.
  static QHash<int, QIcon> cache;
  auto it = cache.find(index);
  if (it != cache.end()) return *it;
  QIcon icon;
  switch (index) {
    case PicApp:
      icon = AppIcon();
      break;
    case PicFolder:
      icon = Theme("folder", QStyle::SP_DirClosedIcon);
      break;
    case PicFolderOpen:
      icon = Theme("folder-open", QStyle::SP_DirOpenIcon);
      break;
    case PicChannel:
      icon = FeedIcon(QColor(0xf2, 0x8c, 0x28));
      break;
    case PicFailed:
      // State is shown by colour: a failed channel is a grey feed with a red dot, a downloading
      // one keeps the orange feed and gets a blue dot.
      icon = Overlay(FeedIcon(QColor(0x9a, 0x9a, 0x9a)), QColor(0xd0, 0x30, 0x30));
      break;
    case PicDownloading:
      icon = Overlay(FeedIcon(QColor(0xf2, 0x8c, 0x28)), QColor(0x30, 0x90, 0xe0));
      break;
    case PicBlank:
      icon = Theme("text-x-generic", QStyle::SP_FileIcon);
      break;
    case PicNewsBin:
      icon = Theme("folder-documents", QStyle::SP_DirIcon);
      break;
    case PicWatch:
      icon = Theme("edit-find", QStyle::SP_FileDialogContentsView);
      break;
    // Indexes without a case, such as 6, 8 and 9, get the page picture instead of an empty icon,
    // and that result is cached too.
    default:
      icon = Theme("text-html", QStyle::SP_FileIcon);
      break;
  }
  cache.insert(index, icon);
  return icon;
}

// Builds the icon anew on each call, unlike ChannelImage. An index without a picture gives a null
// icon.
QIcon ListImage(int index) {
  switch (index) {
    case 0:
      return Overlay(Theme("mail-unread", QStyle::SP_FileIcon), QColor(0x30, 0x90, 0xe0));
    case 1:
      return Theme("mail-read", QStyle::SP_FileIcon);
    case 12:
      return Theme("emblem-synchronizing", QStyle::SP_BrowserReload);
    default:
      return {};
  }
}

// The indexes are fixed positions with gaps, so they must not be renumbered. 3 and 31 share one
// picture, and the gaps give a null icon.
QIcon ToolBarImage(int index) {
  switch (index) {
    case 0:
      return Theme("go-previous", QStyle::SP_ArrowBack);
    case 1:
      return Theme("go-next", QStyle::SP_ArrowForward);
    case 2:
      return Theme("process-stop", QStyle::SP_BrowserStop);
    case 3:
      return Theme("view-refresh", QStyle::SP_BrowserReload);
    case 4:
      return Theme("document-save", QStyle::SP_DialogSaveButton);
    case 5:
      return Theme("document-properties", QStyle::SP_FileDialogInfoView);
    case 6:
      return Theme("view-fullscreen", QStyle::SP_TitleBarMaxButton);
    case 9:
      return Theme("document-print", QStyle::SP_FileIcon);
    case 10:
      return Theme("bookmark-new", QStyle::SP_DialogApplyButton);
    case 11:
      return Theme("help-faq", QStyle::SP_MessageBoxQuestion);
    case 12:
      return Theme("preferences-desktop-theme", QStyle::SP_DesktopIcon);
    case 13:
      return Theme("tab-new", QStyle::SP_FileDialogNewFolder);
    case 18:
      return Theme("application-exit", QStyle::SP_DialogCloseButton);
    case 21:
      return Theme("window-restore", QStyle::SP_TitleBarNormalButton);
    case 22:
      return Theme("window-minimize", QStyle::SP_TitleBarMinButton);
    case 24:
      return Theme("window-close", QStyle::SP_TitleBarCloseButton);
    case 31:
      return Theme("view-refresh", QStyle::SP_BrowserReload);
    default:
      return {};
  }
}

QIcon BigToolImage(const char* name) {
  static const struct {
    const char* button;
    const char* theme;
    QStyle::StandardPixmap fallback;
  } table[] = {
      {"NewChannelToolBtn", "list-add", QStyle::SP_FileDialogNewFolder},
      {"NewChannelBirBtn", "folder-new", QStyle::SP_FileDialogNewFolder},
      {"ReNameChannelBtn", "document-edit", QStyle::SP_FileDialogDetailedView},
      {"DelChannelBtn", "edit-delete", QStyle::SP_TrashIcon},
      {"UpdateSelChannelBtn", "view-refresh", QStyle::SP_BrowserReload},
      {"UpdateSelTypeAllChannelBtn", "folder-download", QStyle::SP_DirLinkIcon},
      {"UpdateAllChannelBtn", "emblem-synchronizing", QStyle::SP_BrowserReload},
      {"StopFreshThreadBtn", "process-stop", QStyle::SP_BrowserStop},
      {"OptionBtn", "preferences-system", QStyle::SP_ComputerIcon},
      {"ChangesBtn", "preferences-desktop-theme", QStyle::SP_DesktopIcon},
      {"FilterBtn", "edit-find", QStyle::SP_FileDialogContentsView},
      {"AboutBtn", "help-about", QStyle::SP_MessageBoxInformation},
      {"HelpBtn", "help-browser", QStyle::SP_DialogHelpButton},
      {"CloseBtn", "application-exit", QStyle::SP_DialogCloseButton},
  };
  // The name must match exactly, including case. An unknown button gets a null icon, so a new
  // button needs a row here.
  for (const auto& row : table)
    if (qstrcmp(row.button, name) == 0) return Theme(row.theme, row.fallback);
  return {};
}

// The _1 names point left or up and the _2 names right or down. COLLAPSE and EXPAND reuse the up
// and down arrows.
QIcon LayoutImage(const char* name) {
  QByteArray n(name);
  if (n == "HIDETREE_1") return Arrow(true, true);
  if (n == "HIDETREE_2") return Arrow(false, true);
  if (n == "HIDELIST_1") return Arrow(true, false);
  if (n == "HIDELIST_2") return Arrow(false, false);
  if (n == "COLLAPSE") return Arrow(true, false);
  if (n == "EXPAND") return Arrow(false, false);
  return {};
}

QPixmap SplashPixmap() {
  QPixmap pm(459, 248);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 459, 248);
  g.setColorAt(0, QColor(0x2b, 0x4f, 0x81));
  g.setColorAt(1, QColor(0x15, 0x2a, 0x4a));
  // Covers the whole pixmap, which starts with undefined content.
  p.fillRect(pm.rect(), g);
  // The picture ends at 36 + 96 = 132, which leaves 18 pixels before the title at 150.
  p.drawPixmap(36, 70, FeedPixmap(96, QColor(0xf2, 0x8c, 0x28)));
  QFont title = p.font();
  title.setPointSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(150, 70, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, "Pelinor");
  QFont sub = p.font();
  sub.setPointSize(11);
  sub.setBold(false);
  p.setFont(sub);
  p.setPen(QColor(0xc8, 0xd6, 0xea));
  // The start picture speaks the chosen language too.
  const TextPair t = LookupTexts("Application", "Splash", "RSS 阅读器", "Torvane工作室");
  p.drawText(QRect(152, 128, 300, 24), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(t.caption));
  // The box ends at 445 of 459, so the right-aligned line keeps a margin of 14 pixels. The
  // separator holds a non-ASCII character and is therefore read as UTF-8.
  p.drawText(QRect(0, 214, 445, 24), Qt::AlignRight | Qt::AlignVCenter,
             QString::fromStdString(t.hint) + QString::fromUtf8("  ·  ") + QString::fromLatin1(PELINOR_VERSION));
  return pm;
}
}  // namespace AppImages
