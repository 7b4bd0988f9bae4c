/*
 * Holds the PostgreSQL schema as an ordered list of SQL scripts: the tables and indexes first,
 * then the functions that work on them. Each function does a whole operation in one call, so its
 * changes apply or roll back together. Those that change coins, user data or social links lock the
 * account rows first, which makes concurrent calls for one player take turns. Refusals come back
 * as codes (1 no account, 2 identity held by another, 3 over the limit) or as raised errors such
 * as ZX404 and ZX429, which callers must tell apart.
 */
#include "server/store/postgres_schema.h"

#include <array>

namespace zx::server::pg {

namespace {

// User-data values are bytea: a player's value may hold any bytes, as in SQLite, and text
// cannot hold NUL. Functions take several values at once as JSON with hex-encoded values.
constexpr std::array<const char*, 2> kMigrations{
    R"sql(
CREATE TABLE accounts(
  player_id text PRIMARY KEY,
  display_name text NOT NULL,
  created_at bigint NOT NULL,
  token_epoch bigint NOT NULL DEFAULT 0,
  epoch_changed_at bigint NOT NULL DEFAULT 0);
CREATE INDEX accounts_by_epoch_change ON accounts(epoch_changed_at) WHERE token_epoch > 0;
CREATE TABLE custom_ids(
  custom_id text PRIMARY KEY,
  player_id text NOT NULL);
CREATE TABLE email_credentials(
  email text PRIMARY KEY,
  player_id text NOT NULL UNIQUE,
  password_hash text NOT NULL,
  username text NOT NULL);
CREATE TABLE social_links(
  provider text NOT NULL,
  subject text NOT NULL,
  player_id text NOT NULL,
  PRIMARY KEY(provider, subject));
CREATE INDEX social_links_by_player ON social_links(player_id, provider);
CREATE TABLE sessions(
  ticket_digest text PRIMARY KEY,
  player_id text NOT NULL,
  expires_at bigint NOT NULL);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE TABLE user_data(
  player_id text NOT NULL,
  key text NOT NULL,
  value bytea NOT NULL,
  last_updated bigint NOT NULL,
  is_public boolean NOT NULL,
  PRIMARY KEY(player_id, key));
CREATE TABLE friends(
  player_id text NOT NULL,
  friend_id text NOT NULL,
  seq bigint GENERATED ALWAYS AS IDENTITY,
  PRIMARY KEY(player_id, friend_id));
CREATE TABLE coin_ledger(
  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  player_id text NOT NULL,
  reason text NOT NULL,
  amount bigint NOT NULL,
  balance_after bigint NOT NULL,
  ref text NOT NULL,
  created_at bigint NOT NULL);
CREATE UNIQUE INDEX coin_ledger_once ON coin_ledger(player_id, reason, ref) WHERE ref <> '';
CREATE INDEX coin_ledger_by_player ON coin_ledger(player_id, id);
CREATE TABLE match_records(
  match_id text PRIMARY KEY,
  started_at bigint NOT NULL,
  record text NOT NULL);
CREATE INDEX match_records_by_start ON match_records(started_at);
CREATE TABLE match_players(
  player_id text NOT NULL,
  match_id text NOT NULL,
  started_at bigint NOT NULL,
  PRIMARY KEY(player_id, match_id));
CREATE INDEX match_players_by_start ON match_players(started_at);
)sql",
    // The operations that are more than one statement, each one call.
    R"sql(
-- The "Coins" value as a number; text that is none counts as 0.
CREATE FUNCTION zx_parse_balance(v bytea) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  t text := encode(v, 'escape');
  n numeric;
BEGIN
  IF t IS NULL OR t !~ '^-?[0-9]{1,19}$' THEN RETURN 0; END IF;
  n := t::numeric;
  IF n < -9223372036854775808 OR n > 9223372036854775807 THEN RETURN 0; END IF;
  RETURN n::bigint;
END $$;

CREATE FUNCTION zx_set_password(p_email text, p_hash text, p_now bigint) RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
  pid text;
BEGIN
  UPDATE email_credentials SET password_hash = p_hash WHERE email = p_email
    RETURNING player_id INTO pid;
  IF NOT FOUND THEN RETURN false; END IF;
  DELETE FROM sessions WHERE player_id = pid;
  UPDATE accounts SET token_epoch = token_epoch + 1, epoch_changed_at = p_now
    WHERE player_id = pid;
  RETURN true;
END $$;

-- Without force an identity another player holds stays theirs. The insert that claims it
-- waits for a concurrent claim, so two players never both win it.
CREATE FUNCTION zx_link_social(p_player text, p_provider text, p_subject text,
                               p_force boolean) RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
  holder text;
BEGIN
  PERFORM 1 FROM accounts WHERE player_id = p_player FOR UPDATE;
  IF NOT FOUND THEN RETURN 1; END IF;
  IF NOT p_force THEN
    INSERT INTO social_links(provider, subject, player_id)
      VALUES(p_provider, p_subject, p_player) ON CONFLICT DO NOTHING;
    SELECT player_id INTO holder FROM social_links
      WHERE provider = p_provider AND subject = p_subject;
    IF holder IS DISTINCT FROM p_player THEN RETURN 2; END IF;
  END IF;
  DELETE FROM social_links
    WHERE player_id = p_player AND provider = p_provider AND subject <> p_subject;
  INSERT INTO social_links(provider, subject, player_id)
    VALUES(p_provider, p_subject, p_player)
    ON CONFLICT(provider, subject) DO UPDATE SET player_id = excluded.player_id;
  RETURN 0;
END $$;

-- No row: no such session. A session without its account rolls back (nothing ends).
CREATE FUNCTION zx_end_session(p_digest text, p_now bigint)
RETURNS TABLE(out_player text, out_epoch bigint) LANGUAGE plpgsql AS $$
DECLARE
  pid text;
  epoch bigint;
BEGIN
  DELETE FROM sessions WHERE ticket_digest = p_digest RETURNING player_id INTO pid;
  IF NOT FOUND THEN RETURN; END IF;
  UPDATE accounts SET token_epoch = token_epoch + 1, epoch_changed_at = p_now
    WHERE player_id = pid RETURNING token_epoch INTO epoch;
  IF NOT FOUND THEN RAISE EXCEPTION 'no account for the session' USING ERRCODE = 'ZX404'; END IF;
  out_player := pid;
  out_epoch := epoch;
  RETURN NEXT;
END $$;

-- Limits hold for the whole player and are measured on what the merge would leave, so a
-- refused update writes nothing.
CREATE FUNCTION zx_update_user_data(p_player text, p_changes jsonb, p_public boolean,
                                    p_now bigint, p_max_keys bigint, p_max_bytes bigint)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
  keys_before bigint;
  bytes_before bigint;
  keys_after bigint;
  bytes_after bigint;
BEGIN
  PERFORM 1 FROM accounts WHERE player_id = p_player FOR UPDATE;
  IF NOT FOUND THEN RETURN 1; END IF;
  SELECT count(*), coalesce(sum(octet_length(key) + octet_length(value)), 0)
    INTO keys_before, bytes_before FROM user_data WHERE player_id = p_player;
  SELECT count(*), coalesce(sum(octet_length(k) + octet_length(v)), 0)
    INTO keys_after, bytes_after FROM (
      SELECT key AS k, value AS v FROM user_data
        WHERE player_id = p_player AND NOT (p_changes ? key)
      UNION ALL
      SELECT c.key, decode(c.value, 'hex') FROM jsonb_each_text(p_changes) c) merged;
  IF (keys_after > p_max_keys AND keys_after > keys_before) OR
     (bytes_after > p_max_bytes AND bytes_after > bytes_before) THEN
    RETURN 3;
  END IF;
  INSERT INTO user_data(player_id, key, value, last_updated, is_public)
    SELECT p_player, c.key, decode(c.value, 'hex'), p_now, p_public
    FROM jsonb_each_text(p_changes) c
    ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value,
      last_updated = excluded.last_updated, is_public = excluded.is_public;
  RETURN 0;
END $$;

-- Entries [{"p": player, "r": reason, "a": amount, "f": ref, "c": cap, "w": {key: hex},
-- "d": {key: count to add}}], in order. The players' rows are locked in one order first, so two bookings never deadlock and
-- every balance read is the one the entry replaces. A duplicate (player, reason, ref) raises
-- unique_violation; any raise rolls the whole booking back.
CREATE FUNCTION zx_book_coins(p_entries jsonb, p_now bigint)
RETURNS TABLE(out_player text, out_amount bigint, out_balance bigint) LANGUAGE plpgsql AS $$
DECLARE
  e jsonb;
  pid text;
  balance bigint;
  amount bigint;
BEGIN
  PERFORM 1 FROM accounts
    WHERE player_id IN (SELECT x->>'p' FROM jsonb_array_elements(p_entries) x)
    ORDER BY player_id FOR UPDATE;
  FOR e IN SELECT x FROM jsonb_array_elements(p_entries) WITH ORDINALITY AS t(x, n) ORDER BY n
  LOOP
    pid := e->>'p';
    PERFORM 1 FROM accounts WHERE player_id = pid;
    IF NOT FOUND THEN RAISE EXCEPTION 'no account' USING ERRCODE = 'ZX404'; END IF;
    SELECT zx_parse_balance(value) INTO balance FROM user_data
      WHERE player_id = pid AND key = 'Coins';
    IF NOT FOUND THEN balance := 0; END IF;
    amount := (e->>'a')::bigint;
    IF balance + amount < 0 THEN
      IF NOT (e->>'c')::boolean THEN
        RAISE EXCEPTION 'not enough coins' USING ERRCODE = 'ZX429';
      END IF;
      amount := -balance;
    END IF;
    INSERT INTO coin_ledger(player_id, reason, amount, balance_after, ref, created_at)
      VALUES(pid, e->>'r', amount, balance + amount, e->>'f', p_now);
    INSERT INTO user_data(player_id, key, value, last_updated, is_public)
      VALUES(pid, 'Coins', convert_to((balance + amount)::text, 'UTF8'), p_now, true)
      ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value,
        last_updated = excluded.last_updated, is_public = excluded.is_public;
    INSERT INTO user_data(player_id, key, value, last_updated, is_public)
      SELECT pid, w.key, decode(w.value, 'hex'), p_now, true
      FROM jsonb_each_text(coalesce(e->'w', '{}'::jsonb)) w
      ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value,
        last_updated = excluded.last_updated, is_public = excluded.is_public;
    INSERT INTO user_data(player_id, key, value, last_updated, is_public)
      SELECT pid, d.key, convert_to((coalesce((SELECT zx_parse_balance(u.value) FROM user_data u
          WHERE u.player_id = pid AND u.key = d.key), 0) + d.value::bigint)::text, 'UTF8'),
        p_now, true
      FROM jsonb_each_text(coalesce(e->'d', '{}'::jsonb)) d
      ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value,
        last_updated = excluded.last_updated, is_public = excluded.is_public;
    out_player := pid;
    out_amount := amount;
    out_balance := balance + amount;
    RETURN NEXT;
  END LOOP;
END $$;

CREATE FUNCTION zx_put_match(p_match text, p_started bigint, p_record text, p_players jsonb,
                             p_drop_before bigint) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM match_records WHERE started_at < p_drop_before;
  DELETE FROM match_players WHERE started_at < p_drop_before;
  INSERT INTO match_records(match_id, started_at, record) VALUES(p_match, p_started, p_record)
    ON CONFLICT(match_id) DO UPDATE SET started_at = excluded.started_at,
      record = excluded.record;
  INSERT INTO match_players(player_id, match_id, started_at)
    SELECT x, p_match, p_started FROM jsonb_array_elements_text(p_players) x
    ON CONFLICT DO NOTHING;
END $$;
)sql",
};

}  // namespace

// The scripts must run in index order, each as a whole: an element holds many statements, so it
// needs a call that accepts several, as Conn::execFixed does. The CREATE statements have no IF NOT
// EXISTS, so running one twice fails. The span views static storage and stays valid. Rules inside
// the SQL to keep: with a balance of 30 and an amount of -50, zx_book_coins books -30 when "c" is
// true and raises ZX429 when false. A player already at 12 keys under a limit of 10 may still
// update, as long as the count does not grow.
std::span<const char* const> migrations() { return kMigrations; }

}  // namespace zx::server::pg
