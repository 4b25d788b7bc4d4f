// The texts a user can see in a window and everything inside it: titles,
// labels, buttons, tabs, group boxes, hints, place-holder texts, header
// labels, combo box entries, the first two levels of item views and the
// actions of menus and tool bars (menus that open later included). Header-only: the Qt tests include it.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTextDocument>
#include <QWidget>

namespace visibletexts {

struct Text {
  QString where;  // object name path and what the text is
  QString text;
};

inline QString NameOf(const QObject* o) {
  QString name = o->objectName();
  return name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name;
}

inline void AddText(QList<Text>& out, const QObject* o, const char* what, const QString& text) {
  if (text.trimmed().isEmpty()) return;
  // Rich text is judged by what it shows.
  QString shown = text;
  if (Qt::mightBeRichText(text)) {
    QTextDocument doc;
    doc.setHtml(text);
    shown = doc.toPlainText();
  }
  out.push_back({NameOf(o) + "." + what, shown});
}

inline void AddActions(QList<Text>& out, const QList<QAction*>& actions, QSet<const QObject*>& seen) {
  for (QAction* a : actions) {
    if (!a || seen.contains(a)) continue;
    seen.insert(a);
    if (a->isSeparator()) continue;
    AddText(out, a, "text", a->text());
    AddText(out, a, "toolTip", a->toolTip() == QString(a->text()).remove('&') ? QString() : a->toolTip());
    AddText(out, a, "statusTip", a->statusTip());
    if (QMenu* m = a->menu(); m && !seen.contains(m)) {
      seen.insert(m);
      AddText(out, m, "title", m->title());
      AddActions(out, m->actions(), seen);
    }
  }
}

// Every text of root and its children. Combo boxes of fonts list the
// system's font names, which are no text of the program.
inline QList<Text> Collect(QWidget* root) {
  QList<Text> out;
  QSet<const QObject*> seen;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (w->isWindow()) AddText(out, w, "windowTitle", w->windowTitle());
    AddText(out, w, "toolTip", w->toolTip());
    AddText(out, w, "whatsThis", w->whatsThis());
    AddText(out, w, "accessibleName", w->accessibleName());
    AddText(out, w, "accessibleDescription", w->accessibleDescription());
    if (auto* l = qobject_cast<QLabel*>(w)) AddText(out, w, "text", l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) AddText(out, w, "text", b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) AddText(out, w, "title", g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) AddText(out, w, "placeholderText", e->placeholderText());
    if (auto* m = qobject_cast<QMenu*>(w)) {
      seen.insert(m);
      AddText(out, w, "title", m->title());
    }
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) {
        AddText(out, w, "tabText", t->tabText(i));
        AddText(out, w, "tabToolTip", t->tabToolTip(i));
      }
    if (auto* c = qobject_cast<QComboBox*>(w); c && !qobject_cast<QFontComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) AddText(out, w, "item", c->itemText(i));
    if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model())
      for (int i = 0; i < h->count(); ++i)
        AddText(out, w, "header", h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString());
    // Rows the program puts in its views itself stand near the top (roots
    // such as the news bins' folder); the rows below are the user's.
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
      QAbstractItemModel* m = v->model();
      for (int r = 0; r < m->rowCount() && r < 50; ++r) {
        QModelIndex top = m->index(r, 0);
        AddText(out, w, "row", top.data(Qt::DisplayRole).toString());
        for (int c = 0; c < m->rowCount(top) && c < 50; ++c)
          AddText(out, w, "row", m->index(c, 0, top).data(Qt::DisplayRole).toString());
      }
    }
    AddActions(out, w->actions(), seen);
  }
  return out;
}

// The texts that hold a Chinese, Japanese or Korean character, as
// "where: text" lines.
inline QStringList WithCjk(const QList<Text>& texts) {
  static const QRegularExpression cjk(
      QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{AC00}-\\x{D7AF}\\x{F900}-\\x{FAFF}"
                     "\\x{FE30}-\\x{FE4F}\\x{FF00}-\\x{FFEF}]"));
  QStringList found;
  for (const Text& t : texts)
    if (t.text.contains(cjk)) found << t.where + ": " + t.text;
  return found;
}

inline QStringList WithCjk(QWidget* root) { return WithCjk(Collect(root)); }

}  // namespace visibletexts
