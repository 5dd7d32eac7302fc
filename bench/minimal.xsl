<?xml version="1.0"?>
<!-- The smallest report page: only the totals. With QX_BENCH_SHEET=bench/minimal.xsl the
     benchmark shows what the run costs apart from rendering every link. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <html><body>
      <p>Links: <xsl:value-of select="count(/QX_VerifyReport/QX_ReportLinks/QX_Link)"/></p>
      <p>Bad: <xsl:value-of select="count(/QX_VerifyReport/QX_ReportLinks/QX_Link[Status = 'Bad'])"/></p>
    </body></html>
  </xsl:template>
</xsl:stylesheet>
