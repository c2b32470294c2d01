<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>ResultLines</name>
    <message>
        <source>원 내부에 들어온 포인트 개수 : </source>
        <translation>Points inside the circle: </translation>
    </message>
    <message>
        <source>원의 넓이 : </source>
        <translation>Area of the circle: </translation>
    </message>
    <message>
        <source>오차(%) : </source>
        <translation>Error (%): </translation>
    </message>
</context>
</TS>
