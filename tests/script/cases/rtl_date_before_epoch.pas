// Before 30 December 1899 the date counts back while the time of day counts forward: the
// parts read back agree with the texts of the same value.
var
  y, m, d, h, n, s, ms: Word;
  t: Double;
  i: Integer;
  values: array[0..5] of Double;
begin
  values[0] := -1.5;
  values[1] := -0.5;
  values[2] := -1.25;
  values[3] := -2.75;
  values[4] := -0.0000000001;
  values[5] := -1.9999999999;
  for i := 0 to 5 do
  begin
    t := values[i];
    DecodeDate(t, y, m, d);
    DecodeTime(t, h, n, s, ms);
    ShowMessage(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d) + ' ' + IntToStr(h) + ':' +
      IntToStr(n) + ':' + IntToStr(s) + '.' + IntToStr(ms) + ' = ' + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', t));
  end;
  DecodeDate(EncodeDate(1, 1, 1) - 0.5, y, m, d);
  ShowMessage(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d));
end.
