<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders a user favourites verification report as one self-contained page: the
     heading, the totals, the bad links first, then every link checked. XSLT 1.0, no
     external resources. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"
              doctype-public="-//W3C//DTD HTML 4.01//EN"/>

  <!-- A report can hold a hundred thousand links: every row is one template match with
       literal markup, nothing evaluated twice. -->
  <xsl:variable name="links" select="/QX_VerifyReport/QX_ReportLinks/QX_Link"/>
  <xsl:variable name="bad" select="$links[Status = 'Bad']"/>
  <xsl:variable name="okCount" select="count($links[Status = 'OK'])"/>
  <xsl:variable name="mended" select="/QX_VerifyReport/QX_ReportFixed/QX_FixedLink"/>

  <xsl:template match="/">
    <xsl:variable name="h" select="QX_VerifyReport/QX_ReportHeading"/>
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="$h/QX_ReportName"/></title>
        <style type="text/css">
          body { font-family: Tahoma, Verdana, sans-serif; font-size: 10pt; color: #222; margin: 1.5em 2em; }
          h1 { font-size: 15pt; margin: 0 0 0.3em 0; }
          h2 { font-size: 12pt; margin: 1.6em 0 0.5em 0; border-bottom: 1px solid #bbb; padding-bottom: 0.2em; }
          .meta { color: #555; margin-bottom: 1em; }
          .meta span { margin-right: 1.5em; }
          table.totals { border-collapse: collapse; margin: 0.5em 0 1em 0; }
          table.totals td { border: 1px solid #bbb; padding: 0.4em 1.2em; text-align: center; }
          table.totals .n { font-size: 16pt; font-weight: bold; display: block; }
          td.allok .n { color: #1b6e20; }
          td.anybad .n { color: #b00020; }
          table.links { border-collapse: collapse; width: 100%; }
          table.links th { background: #e8e8e8; text-align: left; padding: 0.3em 0.5em; border: 1px solid #bbb; }
          table.links td { padding: 0.3em 0.5em; border: 1px solid #ddd; vertical-align: top; }
          table.links td.path { font-family: Consolas, "DejaVu Sans Mono", monospace; font-size: 9pt; word-break: break-all; }
          tr.bad td { background: #fde8ea; }
          .status { font-weight: bold; white-space: nowrap; }
          tr.bad .status { color: #b00020; }
          tr.ok .status { color: #1b6e20; }
          p.none { color: #1b6e20; font-weight: bold; }
          .verdict { display: block; font-weight: normal; font-size: 9pt; color: #555; white-space: normal; }
          .verdict.unchecked { color: #8a5a00; }
          .new { display: inline-block; margin-left: 0.4em; padding: 0 0.3em; font-size: 8pt; color: #fff; background: #b00020; border-radius: 2px; }
          .since { display: block; font-weight: normal; font-size: 8pt; color: #777; }
          tr.mended td { background: #e9f5ea; }
          .confidence { font-family: Tahoma, Verdana, sans-serif; color: #555; white-space: nowrap; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="$h/QX_ReportName"/></h1>
        <div class="meta">
          <span>User: <b><xsl:value-of select="$h/QX_UserName"/></b></span>
          <span>Date: <b><xsl:value-of select="$h/QX_ReportDate"/></b></span>
          <span>Time: <b><xsl:value-of select="$h/QX_ReportTime"/></b></span>
        </div>

        <table class="totals">
          <tr>
            <td><span class="n"><xsl:value-of select="count($links)"/></span>Links checked</td>
            <td class="allok"><span class="n"><xsl:value-of select="$okCount"/></span>OK</td>
            <td>
              <xsl:attribute name="class">
                <xsl:choose>
                  <xsl:when test="count($bad) &gt; 0">anybad</xsl:when>
                  <xsl:otherwise>allok</xsl:otherwise>
                </xsl:choose>
              </xsl:attribute>
              <span class="n"><xsl:value-of select="count($bad)"/></span><xsl:text>Bad</xsl:text>
            </td>
          </tr>
        </table>

        <h2>Bad links (<xsl:value-of select="count($bad)"/>)</h2>
        <xsl:choose>
          <xsl:when test="$bad">
            <table class="links">
              <tr><th>Status</th><th>Location</th><th>Name</th><th>Path</th><th>Likely new home</th></tr>
              <xsl:apply-templates select="$bad" mode="bad"/>
            </table>
          </xsl:when>
          <xsl:otherwise>
            <p class="none">Every favourite points at an existing file.</p>
          </xsl:otherwise>
        </xsl:choose>

        <xsl:if test="/QX_VerifyReport/QX_ReportFixed">
          <h2>Mended since the last report (<xsl:value-of select="count($mended)"/>)</h2>
          <xsl:choose>
            <xsl:when test="$mended">
              <table class="links">
                <tr><th>Location</th><th>Name</th><th>Path in the last report</th></tr>
                <xsl:apply-templates select="$mended"/>
              </table>
            </xsl:when>
            <xsl:otherwise>
              <p>No link that was bad in the last report is OK now.</p>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:if>

        <h2>All links (<xsl:value-of select="count($links)"/>)</h2>
        <table class="links">
          <xsl:call-template name="header"/>
          <xsl:apply-templates select="$links" mode="row"/>
        </table>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="header">
    <tr><th>Status</th><th>Location</th><th>Name</th><th>Path</th></tr>
  </xsl:template>

  <!-- A browser may break a line after any hyphen, which cut the arrows between a
       location's parts in two: its hyphens are shown as non-breaking ones (U+2011), which
       look the same and cost no more than the plain text. -->
  <xsl:template match="QX_Link[Status = 'Bad']" mode="row">
    <tr class="bad">
      <xsl:call-template name="badStatus"/>
      <td><xsl:value-of select="translate(Link_Location, '-', '&#x2011;')"/></td>
      <td><xsl:value-of select="Link_Name"/></td>
      <td class="path"><xsl:value-of select="Link_Path"/></td>
    </tr>
  </xsl:template>

  <!-- A bad link's status: its verdict, whether it is new since the last report, and
       since when it is bad. -->
  <xsl:template name="badStatus">
      <td class="status">&#x2717; <xsl:value-of select="Status"/>
        <xsl:if test="@new = 'true'"><span class="new">new</span></xsl:if>
        <xsl:choose>
          <xsl:when test="@verdict = 'unchecked'">
            <span class="verdict unchecked">could not be checked: <xsl:value-of select="@reason"/></span>
          </xsl:when>
          <xsl:when test="@verdict = 'missing'"><span class="verdict">file missing</span></xsl:when>
        </xsl:choose>
        <xsl:if test="@bad_since and @new != 'true'">
          <span class="since">bad since <xsl:value-of select="@bad_since"/></span>
        </xsl:if>
      </td>
  </xsl:template>

  <xsl:template match="QX_FixedLink">
    <tr class="mended">
      <td><xsl:value-of select="translate(Link_Location, '-', '&#x2011;')"/></td>
      <td><xsl:value-of select="Link_Name"/></td>
      <td class="path"><xsl:value-of select="Link_Path"/></td>
    </tr>
  </xsl:template>

  <!-- A bad link with the page's likely new home, found after the walk: the attributes
       moved_to and confidence, absent where none was found. -->
  <xsl:template match="QX_Link" mode="bad">
    <tr class="bad">
      <xsl:call-template name="badStatus"/>
      <td><xsl:value-of select="translate(Link_Location, '-', '&#x2011;')"/></td>
      <td><xsl:value-of select="Link_Name"/></td>
      <td class="path"><xsl:value-of select="Link_Path"/></td>
      <td class="path">
        <xsl:if test="@moved_to">
          <xsl:value-of select="@moved_to"/>
          <span class="confidence"><xsl:text> (</xsl:text><xsl:value-of select="@confidence"/><xsl:text>)</xsl:text></span>
        </xsl:if>
      </td>
    </tr>
  </xsl:template>

  <xsl:template match="QX_Link" mode="row">
    <tr class="ok">
      <td class="status"><xsl:value-of select="Status"/></td>
      <td><xsl:value-of select="translate(Link_Location, '-', '&#x2011;')"/></td>
      <td><xsl:value-of select="Link_Name"/></td>
      <td class="path"><xsl:value-of select="Link_Path"/></td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
