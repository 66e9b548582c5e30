-- The demo database that "Open Demo Database" opens: a small shop with customers,
-- products, orders and their lines, a view and a trigger, so that every part of the
-- schema tree has something to show.
create table customers(
  id integer primary key,
  name text not null,
  city text,
  email text unique
);
create table products(
  id integer primary key,
  name text not null,
  price numeric not null check (price >= 0),
  picture blob
);
create table orders(
  id integer primary key,
  customer_id integer not null references customers(id),
  ordered_at text not null default (datetime('now'))
);
create table order_lines(
  order_id integer not null references orders(id) on delete cascade,
  product_id integer not null references products(id),
  quantity integer not null default 1,
  primary key (order_id, product_id)
) without rowid;
create index orders_by_customer on orders(customer_id);
create view order_totals as
  select o.id as order_id, c.name as customer, sum(l.quantity * p.price) as total
  from orders o
  join customers c on c.id = o.customer_id
  join order_lines l on l.order_id = o.id
  join products p on p.id = l.product_id
  group by o.id;
create trigger customers_no_orphans before delete on customers
begin
  select raise(abort, 'customer has orders')
  where exists (select 1 from orders where customer_id = old.id);
end;
insert into customers(name, city, email) values
  ('Ada Brenner', 'Zurich', 'ada@example.com'),
  ('Luis Ortega', 'Valencia', 'luis@example.com'),
  ('Mina Sato', 'Osaka', 'mina@example.com');
insert into products(name, price) values
  ('Notebook', 4.50), ('Fountain pen', 32.00), ('Ink, blue', 6.90), ('Desk lamp', 48.00);
insert into orders(customer_id, ordered_at) values
  (1, '2024-03-01 10:15:00'), (2, '2024-03-02 16:40:00'), (1, '2024-03-05 09:05:00');
insert into order_lines values (1, 1, 3), (1, 3, 2), (2, 2, 1), (3, 4, 1), (3, 1, 1);
