<?xml version="1.0"?>
<!-- A report style sheet that takes seconds and stays within the default operation
     limits: a template halving its count down to ones, some ten instructions a leaf,
     each leaf making a string, so that the sheet takes memory all the time as real ones
     do. Its page is empty. Tests change the count (1048576 leaves: 1.5 s of a core). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <html><body><xsl:call-template name="spin"><xsl:with-param name="n" select="1048576"/></xsl:call-template></body></html>
  </xsl:template>
  <xsl:template name="spin">
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$n &gt; 1">
        <xsl:call-template name="spin"><xsl:with-param name="n" select="floor($n div 2)"/></xsl:call-template>
        <xsl:call-template name="spin"><xsl:with-param name="n" select="$n - floor($n div 2)"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:if test="string-length(concat('x', $n)) = 0">-</xsl:if></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
