#pragma once

#include <QByteArray>

namespace qx::test {

// A report style sheet that takes seconds and stays within the default operation limits:
// a template halving its count down to one, about ten instructions for each of `leaves`
// leaves (2^20 take 1.5 s of a core), each making a string, so that the sheet allocates
// all the time as real ones do. Its page is empty.
inline QByteArray slowSheet(int leaves = 1 << 20)
{
    return R"xsl(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/">
    <html><body><xsl:call-template name="spin"><xsl:with-param name="n" select=")xsl"
        + QByteArray::number(leaves) + R"xsl("/></xsl:call-template></body></html>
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
)xsl";
}

}  // namespace qx::test
