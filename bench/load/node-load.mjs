// An independent check of zandorix-load's latency: the same room load from Node's own
// WebSocket client (one thread, its own event loop), written from docs/protocol.md alone.
//   node --experimental-websocket bench/load/node-load.mjs PORT CLIENTS RATE SECONDS [burst]
// Loopback only. Start the server with --max-http-per-s-per-ip 0 --max-conn-per-ip 0 (every
// client comes from 127.0.0.1). Prints one JSON line: delivered/s and latency from when each
// event was due.
const [port, clients, rate, seconds, timing] = process.argv.slice(2).map((v, i) => (i < 4 ? Number(v) : v));
const base = `127.0.0.1:${port}`;
const roomSize = 4;
const periodMs = 1000 / rate;

const enc = new TextEncoder();
function text(s) {
  const b = enc.encode(s);
  return [b.length & 255, b.length >> 8, ...b];
}
function frame(opcode, body) {
  const size = body.length + 2;
  return new Uint8Array([size & 255, (size >> 8) & 255, (size >> 16) & 255, size >>> 24, 1, opcode, ...body]);
}
const hex = (v, n) => Math.floor(v).toString(16).padStart(n, '0').slice(-n);

async function post(path, body, ticket) {
  const headers = { 'content-type': 'application/json' };
  if (ticket) headers.authorization = `Bearer ${ticket}`;
  const r = await fetch(`http://${base}${path}`, { method: 'POST', headers, body: JSON.stringify(body) });
  if (!r.ok) throw new Error(`${path}: ${r.status}`);
  return r.json();
}

const latencies = [];
const sendLags = [];
let delivered = 0, windowStart = Infinity, windowStop = Infinity, inWindow = 0, errors = 0;

function onMessage(client, data) {
  const now = performance.now();
  const bytes = new Uint8Array(data);
  for (let pos = 0; pos + 6 <= bytes.length;) {
    const size = bytes[pos] | (bytes[pos + 1] << 8) | (bytes[pos + 2] << 16) | (bytes[pos + 3] << 24);
    const op = bytes[pos + 5];
    const body = bytes.subarray(pos + 6, pos + 4 + size);
    pos += 4 + size;
    if (op === 0x41) client.onConnected();
    else if (op === 0x47) client.onJoined();
    else if (op === 0x4f && body[1] === 2) {
      const payload = new TextDecoder().decode(body.subarray(4, 4 + (body[2] | (body[3] << 8))));
      const dueMs = parseInt(payload.slice(8), 16) / 1000;
      latencies.push(now - dueMs);
      ++delivered;
      if (now >= windowStart && now < windowStop) ++inWindow;
    } else if (op === 0x50 || op === 0x46 || op === 0x48) ++errors;
  }
}

async function start(i) {
  const login = await post('/v1/login/custom-id', { customId: `node-${i}` });
  const { token } = await post('/v1/realtime-token', { appId: 'zandorix' }, login.sessionTicket);
  const room = `node-room-${Math.floor(i / roomSize)}`;
  const ws = new WebSocket(`ws://${base}/v1/room`);
  ws.binaryType = 'arraybuffer';
  const client = { ws, seq: 0, joined: false };
  await new Promise((resolve, reject) => {
    client.onConnected = () => {
      if (i % roomSize === 0) ws.send(frame(0x04, [...text(room), roomSize, 0, 0, 0, 0, 1, 1]));
      else setTimeout(() => ws.send(frame(0x05, text(room))), 300);
    };
    client.onJoined = () => { client.joined = true; resolve(); };
    ws.onopen = () => ws.send(frame(0x01, [...text('zandorix'), ...text('1.4'), ...text(login.playerId),
                                          ...text(login.playerId), ...text(token)]));
    ws.onmessage = (e) => onMessage(client, e.data);
    ws.onerror = reject;
  });
  const roomPhase = (Math.floor(i / roomSize) * 7919) % periodMs;
  client.phase = timing === 'burst' ? roomPhase : (roomPhase + (periodMs * (i % roomSize)) / roomSize) % periodMs;
  return client;
}

const all = [];
for (let i = 0; i < clients; i += 50)
  all.push(...(await Promise.all(Array.from({ length: Math.min(50, clients - i) }, (_, k) => start(i + k)))));
await new Promise((r) => setTimeout(r, 1000));
windowStart = performance.now() + 200;
windowStop = windowStart + seconds * 1000;
for (const c of all) c.next = windowStart + c.phase;
const tick = setInterval(() => {
  const now = performance.now();
  if (now >= windowStop) return;
  for (const c of all) {
    while (c.next <= now && c.next < windowStop) {
      const due = c.next;  // the receivers read the same clock
      sendLags.push(now - due);
      c.ws.send(frame(0x09, [1, 2, 20, 0, ...enc.encode(hex(c.seq++, 8) + hex(due * 1000, 12))]));
      c.next += periodMs;
    }
  }
}, 1);
await new Promise((r) => setTimeout(r, seconds * 1000 + 1500));
clearInterval(tick);
latencies.sort((a, b) => a - b);
sendLags.sort((a, b) => a - b);
const at = (list, p) => list[Math.min(list.length - 1, Math.floor(p * list.length))] ?? 0;
const q = (p) => at(latencies, p);
console.log(JSON.stringify({ clients, rate, timing: timing || 'spread', delivered, errors,
  delivered_per_s: inWindow / seconds, p50_ms: q(0.5), p99_ms: q(0.99), p999_ms: q(0.999),
  max_ms: latencies.at(-1) ?? 0, send_lag_p99_ms: at(sendLags, 0.99) }));
process.exit(0);
