; Colours of the SQL and script editor and the script window.
[Colors]
Default=#000000
Keyword=#00007F bold
Function=#7F007F
Number=#007F7F
String=#A31515
Comment=#008000
Parameter=#A65E00
Operator=#000000
Background=#FFFFFF
CaretLine=#F2F6FF
MarginBack=#F0F0F0
MarginFore=#808080
ModifiedLine=#EAEAEA
Match=#FFE066
