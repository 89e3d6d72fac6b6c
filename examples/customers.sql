CREATE TABLE customer (
  id INTEGER,
  name VARCHAR(40),
  city VARCHAR(30),
  active VARCHAR(3),
  balance REAL,
  joined DATE,
  label VARCHAR(80),
  batch VARCHAR(30)
);
