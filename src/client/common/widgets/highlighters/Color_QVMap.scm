; Colours of the mapping editor.
[Colors]
Default=#000000
Keyword=#0000C0 bold
Function=#7F007F bold
Number=#007F7F
String=#A31515
Comment=#008000
Parameter=#A65E00
Operator=#C00000
Background=#FFFFFF
CaretLine=#FFFFFF
MarginBack=#F0F0F0
MarginFore=#808080
ModifiedLine=#EAEAEA
Match=#FFE066
