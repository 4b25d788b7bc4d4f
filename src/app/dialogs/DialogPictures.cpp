/*
 * Stores the dialog pictures as SVG text and turns such text into pixmaps. Each drawing function
 * returns the bytes of one complete document, and PictureFromSvg renders them at the size given in
 * the document's width and height. In SVG later shapes cover earlier ones, so the order of the
 * elements matters when a drawing is edited.
 */
#include "app/dialogs/DialogPictures.h"

// The newspaper is one rotated group, so its sheet and lines tilt together by 8 degrees. The last
// path comes after the group so that its strokes lie over both edges of the paper. The 120 by 150
// size equals the label in the about box.
QByteArray MascotSvg() {
  return R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="150" viewBox="0 0 120 150">
  <ellipse cx="60" cy="142" rx="40" ry="6" fill="#d8dde6"/>
  <path d="M44 128 l-6 12 h14 z M70 128 l-4 12 h14 z" fill="#f29b38"/>
  <ellipse cx="58" cy="98" rx="36" ry="34" fill="#f4f6fb" stroke="#9aa7bd" stroke-width="2"/>
  <path d="M30 92 q-14 14 -4 34 q16 -6 22 -22 z" fill="#dfe5f0" stroke="#9aa7bd" stroke-width="2"/>
  <circle cx="62" cy="42" r="24" fill="#f4f6fb" stroke="#9aa7bd" stroke-width="2"/>
  <path d="M60 22 q10 -16 22 -10 q-10 2 -12 12 z" fill="#f4f6fb" stroke="#9aa7bd" stroke-width="2"/>
  <circle cx="70" cy="38" r="6" fill="#fff" stroke="#39424f" stroke-width="2"/>
  <circle cx="72" cy="38" r="2.6" fill="#39424f"/>
  <path d="M80 44 L116 56 L82 60 q-6 -8 -2 -16 z" fill="#f7b23b" stroke="#c9771b" stroke-width="2"/>
  <path d="M82 60 q18 14 32 -2" fill="#fbd27a" stroke="#c9771b" stroke-width="2"/>
  <g transform="rotate(-8 68 100)">
    <rect x="48" y="80" width="44" height="40" rx="2" fill="#fffdf4" stroke="#7b8597" stroke-width="2"/>
    <rect x="53" y="86" width="34" height="6" fill="#e0531f"/>
    <path d="M53 97 h34 M53 103 h34 M53 109 h22" stroke="#9aa7bd" stroke-width="2"/>
    <circle cx="82" cy="111" r="3" fill="#ff9a3c"/>
  </g>
  <path d="M44 104 q8 -6 12 2 M86 100 q8 -2 8 8" fill="none" stroke="#9aa7bd" stroke-width="3" stroke-linecap="round"/>
</svg>)SVG";
}

// Both arcs are quarter rings around the point (12, 52), each 7 wide: radii 24 and 17 for the
// inner one, 38 and 31 for the outer one. Change radii and start points together or the rings lose
// their common centre.
QByteArray AppIconSvg() {
  return R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#ff9a3c"/><stop offset="1" stop-color="#e0531f"/></linearGradient></defs>
  <rect x="2" y="2" width="60" height="60" rx="12" fill="url(#g)"/>
  <circle cx="18" cy="46" r="6" fill="#fff"/>
  <path d="M12 28a24 24 0 0 1 24 24h-7a17 17 0 0 0-17-17z" fill="#fff"/>
  <path d="M12 14a38 38 0 0 1 38 38h-7a31 31 0 0 0-31-31z" fill="#fff"/>
</svg>)SVG";
}

// The badge is moved to (420, 8) and is 40 high, which leaves 8 units above and below it in the 56
// high band. The line at y 55 closes the lower edge.
QByteArray WizardBandSvg() {
  return R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="480" height="56" viewBox="0 0 480 56">
  <defs><linearGradient id="b" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#ffe2c4"/></linearGradient></defs>
  <rect width="480" height="56" fill="url(#b)"/>
  <g transform="translate(420 8)">
    <rect width="40" height="40" rx="8" fill="#ef7a2c"/>
    <circle cx="11" cy="29" r="4" fill="#fff"/>
    <path d="M7 17a16 16 0 0 1 16 16h-5a11 11 0 0 0-11-11z M7 8a25 25 0 0 1 25 25h-5a20 20 0 0 0-20-20z" fill="#fff"/>
  </g>
  <path d="M0 55 h480" stroke="#d0a57c"/>
</svg>)SVG";
}

// The sheet and its text lines are separate elements with the same rotation about (60, 100), so
// both must change together. The rim is drawn last to cover the sheet where they cross. The width
// of 120 matches the picture column of the dialog.
QByteArray AddNewsBinSvg() {
  return R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="260" viewBox="0 0 120 260">
  <defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3f6fb5"/><stop offset="1" stop-color="#1d3763"/></linearGradient></defs>
  <rect width="120" height="260" fill="url(#s)"/>
  <path d="M28 110 h64 l-6 70 h-52 z" fill="#f2c66d" stroke="#fff" stroke-width="3"/>
  <rect x="38" y="76" width="44" height="50" rx="2" fill="#fffdf4" stroke="#c8cfdc" stroke-width="2" transform="rotate(-10 60 100)"/>
  <path d="M44 90 h30 M44 98 h30 M44 106 h20" stroke="#9aa7bd" stroke-width="3" transform="rotate(-10 60 100)"/>
  <path d="M24 110 h72" stroke="#fff" stroke-width="5" stroke-linecap="round"/>
</svg>)SVG";
}

// The handle starts at (73, 129), which is about 26 units, the lens radius, from the centre (54,
// 110) along the diagonal, so it meets the ring.
QByteArray AddWatchSvg() {
  return R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="260" viewBox="0 0 120 260">
  <defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2f8f7f"/><stop offset="1" stop-color="#164a42"/></linearGradient></defs>
  <rect width="120" height="260" fill="url(#s)"/>
  <circle cx="54" cy="110" r="26" fill="#dff4ef" stroke="#fff" stroke-width="6"/>
  <path d="M73 129 l22 22" stroke="#fff" stroke-width="10" stroke-linecap="round"/>
  <path d="M42 104 h24 M42 114 h16" stroke="#2f8f7f" stroke-width="4" stroke-linecap="round"/>
</svg>)SVG";
}

// Needs Qt's SVG image support at run time. When loading fails the pixmap simply stays null, which
// callers can test.
QPixmap PictureFromSvg(const QByteArray& svg) {
  QPixmap p;
  p.loadFromData(svg, "SVG");
  return p;
}
