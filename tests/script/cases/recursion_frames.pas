// A routine called again while it runs keeps the locals of every call that is still running:
// plain values, texts, more locals than a call keeps in its own frame, its Result, a var
// argument bound to its own local, and across an exception caught further out.
var
  log: String;

function Plain(n: Integer): Integer;
var
  b: Boolean;
  x: Double;
begin
  b := n mod 2 = 0;
  x := n / 4;
  Result := n * 100;
  if n > 0 then
    Result := Result + Plain(n - 1);
  log := log + IntToStr(n) + ':' + BoolToStr(b) + ':' + FloatToStr(x) + ' ';
end;

function Mixed(n: Integer): Variant;
var
  v: Variant;
  s: String;
  k: Integer;
begin
  v := 'v' + IntToStr(n);
  s := 's' + IntToStr(n);
  k := n;
  if n > 0 then
    Mixed(n - 1);
  Result := v + s + IntToStr(k);
end;

function Many(n: Integer): Integer;
var
  a, b, c, d, e: Integer;
begin
  a := n; b := n * 2; c := n * 3; d := n * 4; e := n * 5;
  if n > 0 then
    Many(n - 1);
  Result := a + b + c + d + e;
end;

procedure Count(n: Integer; var total: Integer);
var
  mine: Integer;
begin
  mine := n;
  if n > 0 then
    Count(n - 1, mine);
  total := total + mine;
end;

function Deep(n: Integer): Integer;
var
  k: Integer;
begin
  k := n * 7;
  if n = 0 then
    k := k div n;
  try
    Result := Deep(n - 1);
  except
    Result := k;
  end;
end;

function Caught(n: Integer): Integer;
var
  k: Integer;
begin
  k := n;
  if n > 0 then
  begin
    try
      Caught(n - 1);
    except
    end;
    Result := k;
  end
  else
  begin
    try
      k := k div n;
    except
      Result := Length(ExceptionClassName);
    end;
  end;
end;

var
  t: Integer;
begin
  log := '';
  ShowMessage(Plain(3));
  ShowMessage(log);
  ShowMessage(Mixed(2));
  ShowMessage(Many(3));
  t := 0;
  Count(3, t);
  ShowMessage(t);
  ShowMessage(Deep(3));
  ShowMessage(Caught(2));
end.
