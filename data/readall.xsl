<?xml version="1.0" encoding="utf-8"?>
<!-- Shows a stored feed (or news bin, or watch file) as a readable page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="no"/>

  <xsl:template match="/">
    <xsl:variable name="channel" select="/*/channel | /*/*[local-name()='channel']"/>
    <html>
      <xsl:if test="normalize-space($channel/language)">
        <xsl:attribute name="lang"><xsl:value-of select="normalize-space($channel/language)"/></xsl:attribute>
      </xsl:if>
      <head>
        <meta charset="utf-8"/>
        <title><xsl:value-of select="normalize-space($channel/title)"/></title>
        <style>
          html { background: #f4f6f9; }
          body { margin: 0; padding: 18px 22px 30px; font: 15px/1.6 "Noto Sans", "DejaVu Sans", "Liberation Sans", "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif; color: #1f2933; }
          :lang(zh) body { font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans", "DejaVu Sans", sans-serif; }
          .wrap { max-width: 900px; margin: 0 auto; }
          header { background: #123c69; color: #fff; border-radius: 6px; padding: 14px 20px; margin-bottom: 16px; }
          header h1 { margin: 0; font-size: 1.4em; }
          header h1 a { color: #fff; text-decoration: none; }
          header p { margin: 4px 0 0; color: #c9d8ea; font-size: 0.9em; }
          .count { float: right; color: #c9d8ea; font-size: 0.85em; margin-top: 4px; }
          .item { background: #fff; border: 1px solid #dde3ea; border-radius: 6px; padding: 12px 18px 14px; margin-bottom: 12px; }
          .item.read h2 a { color: #55606b; font-weight: normal; }
          .item h2 { font-size: 1.1em; margin: 0 0 2px; }
          .item h2 a { color: #123c69; text-decoration: none; }
          .meta { color: #6b7785; font-size: 0.8em; margin-bottom: 8px; }
          .meta span:empty { display: none; }
          .meta span:not(:empty) + span:not(:empty):before { content: "·"; margin: 0 8px; }
          .desc img { max-width: 100%; height: auto; }
          a { color: #1d63b8; }
        </style>
      </head>
      <body>
        <div class="wrap">
          <header>
            <span class="count"><xsl:value-of select="count($channel/item)"/></span>
            <h1>
              <a href="{normalize-space($channel/link)}"><xsl:value-of select="normalize-space($channel/title)"/></a>
            </h1>
            <p><xsl:value-of select="$channel/description"/></p>
          </header>
          <xsl:for-each select="$channel/item[not(hide = 'Y')]">
            <div>
              <xsl:attribute name="class">item<xsl:if test="read = 'Y'"> read</xsl:if></xsl:attribute>
              <h2><a href="{normalize-space(link)}"><xsl:value-of select="normalize-space(title)"/></a></h2>
              <div class="meta">
                <span><xsl:value-of select="normalize-space(author | creator)"/></span>
                <span><xsl:value-of select="normalize-space(pubDate | date)"/></span>
              </div>
              <div class="desc"><xsl:value-of select="description" disable-output-escaping="yes"/></div>
            </div>
          </xsl:for-each>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
