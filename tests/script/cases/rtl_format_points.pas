// Only the first point of a picture places the decimal separator; further points are passed over.
begin
  ShowMessage(FormatFloat('#.##0.00', 1));
  ShowMessage(FormatFloat('#.##0.00', 1234.5));
  ShowMessage(FormatFloat('#.##0.00', 0));
  ShowMessage(FormatFloat('0.0.0', 1.25));
  ShowMessage(FormatFloat('#,##0.0.#', -1234567.891));
  ShowMessage(FormatFloat('0.00.;(0.0.0)', -2.5));
end.
