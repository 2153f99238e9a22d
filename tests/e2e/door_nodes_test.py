"""Many nodes: eight door processes share the registry and join the same game
at the same moment. Every join confirmed to a caller is in the file
afterwards, and no empire has two owners."""
import unittest

from door_session import MENU_PROMPT, DoorTestCase
from kytest import FREE

JOIN_PROMPT = b"min. left) Join Command : "
FACTIONS = ["Quelloran Compact ", "Thassic Veil      ", "Ombrenni Cartel   ", "Halvast Syndics   ",
            "Iridane Covenant  ", "Myrrhal Ascendancy", "Korvath Reach     ", "Sellune Concord   ",
            "Drennic Hegemony  ", "Ulvari Freeholds  ", "Paskor Tidewardens"]
NODES = 8


class DoorNodesTest(DoorTestCase):
    def test_eight_nodes_join_the_same_game_at_once(self):
        callers = []
        for node in range(1, NODES + 1):
            caller = self.start("Node %d Caller" % node, node=node)
            callers.append(caller)
        for caller in callers:
            self.enter_menu(caller)
            caller.type(b"J\r")
            caller.answer(b"  - ", b"3\r")
            caller.answer(b"Please Press any key to Continue... ", b" ")
            caller.answer(b"Please Press any key to Continue... ", b" ")
            caller.expect(JOIN_PROMPT)

        # All pick empire 1 at once; whoever is refused tries the next one.
        for caller in callers:
            caller.type(b"1\r")
        joined = {}
        for node, caller in enumerate(callers, start=1):
            empire = 1
            while True:
                reply = caller.expect(b"\r\n \r\n")  # the echo, the blank line, then the answer
                self.assertEqual(reply, b"%d " % empire)
                outcome = caller.expect(b"\r\n")
                if outcome.startswith(b" Ok you are now "):
                    joined[node] = FACTIONS.index(outcome[len(b" Ok you are now "):].decode())
                    caller.expect(MENU_PROMPT)
                    break
                self.assertEqual(outcome, b"I'm sorry, but someone is already playing that empire.")
                caller.expect(JOIN_PROMPT)
                empire += 1
                caller.type(b"%d\r" % empire)
        for caller in callers:
            self.quit(caller)

        names = self.names(3)
        self.assertEqual(len(joined), NODES)
        for node, index in joined.items():
            self.assertEqual(names[index], "Node %d Caller" % node)
        owners = [name for name in names if name != FREE]
        self.assertEqual(sorted(owners), sorted("Node %d Caller" % n for n in range(1, NODES + 1)))


if __name__ == "__main__":
    unittest.main()
