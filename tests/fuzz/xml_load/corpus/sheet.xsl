<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:template match="/"><html><body><xsl:text>  </xsl:text><xsl:value-of select="count(//QX_Link)"/></body></html></xsl:template>
</xsl:stylesheet>
