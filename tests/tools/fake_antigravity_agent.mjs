// A stand-in for the Antigravity agent, built on the official Agent Client
// Protocol SDK so that the protocol side is the SDK's, not the program's own
// reading of it. FAKE_AGY_MODE picks the behaviour; FAKE_AGY_LOG collects
// what the agent saw, one JSON line per event.
import { agent, methods, ndJsonStream, PROTOCOL_VERSION, RequestError } from "@agentclientprotocol/sdk";
import { appendFileSync, readFileSync } from "node:fs";
import { Readable, Writable } from "node:stream";

const mode = process.env.FAKE_AGY_MODE ?? "answer";
const log = (entry) => {
  if (process.env.FAKE_AGY_LOG) appendFileSync(process.env.FAKE_AGY_LOG, JSON.stringify(entry) + "\n");
};
log({ args: process.argv.slice(2), cwd: process.cwd(), pid: process.pid });
const sessionId = "session-1";
const chunk = (id, content) => ({ sessionId: id, update: { sessionUpdate: "agent_message_chunk", content } });

const app = agent({ name: "fake-antigravity" })
  .onRequest(methods.agent.initialize, ({ params }) => {
    log({ initialize: params });
    return {
      protocolVersion: PROTOCOL_VERSION,
      agentCapabilities: { promptCapabilities: { image: mode !== "no-image" } },
    };
  })
  .onRequest(methods.agent.session.new, ({ params }) => {
    log({ sessionNew: params });
    if (mode === "auth") throw new RequestError(-32000, "AUTHENTICATION required: run agy login");
    if (mode === "other-error") throw new RequestError(-32000, "Quota of something else");
    return { sessionId };
  })
  .onRequest(methods.agent.session.prompt, async ({ params, client }) => {
    log({ prompt: params.prompt.map((b) => ({ type: b.type, text: b.text, mimeType: b.mimeType, bytes: b.data?.length })) });
    // Leaves as soon as its session exists, before any answer.
    if (mode === "exit-after-new") process.exit(0);
    if (mode === "silent") return new Promise(() => {});
    if (mode === "permission") {
      const answer = await client.request(methods.client.session.requestPermission, {
        sessionId,
        toolCall: { toolCallId: "call-1", title: "Read a file" },
        options: [{ optionId: "allow", name: "Allow", kind: "allow_once" }],
      });
      log({ permission: answer });
      try {
        await client.request("fake/unknown", {});
      } catch (error) {
        log({ unknown: { code: error.code, message: error.message } });
      }
    }
    // FAKE_AGY_ANSWERS names a JSON object of answers keyed by a text the
    // prompt holds; the first key found picks the answer.
    if (mode === "answers") {
      const answers = JSON.parse(readFileSync(process.env.FAKE_AGY_ANSWERS, "utf8"));
      const text = params.prompt.map((b) => b.text ?? "").join("\n");
      const key = Object.keys(answers).find((k) => text.includes(k));
      if (key !== undefined)
        await client.notify(methods.client.session.update, chunk(sessionId, { type: "text", text: answers[key] }));
      return { stopReason: "end_turn" };
    }
    await client.notify(methods.client.session.update, chunk("another-session", { type: "text", text: "WRONG" }));
    await client.notify(methods.client.session.update, chunk(sessionId, { type: "image", mimeType: "image/png", data: "AAAA" }));
    await client.notify(methods.client.session.update, chunk(sessionId, { type: "text", text: "  ```json\n{\"exposureStops\":0," }));
    await client.notify(methods.client.session.update, chunk(sessionId, { type: "text", text: "\"warmth\":0.1}\n```  " }));
    return { stopReason: mode === "refusal" ? "refusal" : "end_turn" };
  });

app.connect(ndJsonStream(Writable.toWeb(process.stdout), Readable.toWeb(process.stdin)));
